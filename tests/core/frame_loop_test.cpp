// One pass of the frame loop on SDL's dummy video driver: which events end
// the loop, and that every pass converts the shown buffer.
#include "core/frame_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/palette.h"
#include "core/timeline.h"

namespace {

class FramePass : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    loop.screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    ASSERT_NE(loop.screen, nullptr) << SDL_GetError();
    loop.start_ticks = SDL_GetTicks();
    // No frame falls due (the effects have no data here): the pass only
    // reads the events, converts and flips.
    loop.state.last_frame_time = INT32_MAX - 1;
    std::memset(buf, 0, sizeof buf);
    shown_buffer = buf;
    make_palette(1, 0);
  }
  void TearDown() override { SDL_Quit(); }
  frame_loop loop;
};

SDL_Event key_down(SDLKey sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  return e;
}

SDL_Event mouse(Uint8 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.button.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event of_type(Uint8 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

TEST_F(FramePass, escape_or_any_mouse_button_ends_the_loop_and_nothing_else_does) {
  const struct {
    const char *what;
    SDL_Event event;
    bool goes_on;
  } cases[] = {
      {"Escape", key_down(SDLK_ESCAPE), false},
      {"left button", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), false},
      {"right button", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), false},
      {"wheel", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP), false},
      {"a button's release", mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), true},
      {"another key", key_down(SDLK_f), true},
      {"the window manager's close", of_type(SDL_QUIT), true},
  };
  EXPECT_TRUE(frame_pass(loop)) << "no event";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SDL_Event e = c.event;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    EXPECT_EQ(frame_pass(loop), c.goes_on);
    EXPECT_FALSE(loop.computed);
    // The request lasts one pass only.
    EXPECT_TRUE(frame_pass(loop));
  }
}

TEST_F(FramePass, a_stop_among_other_events_is_not_lost) {
  SDL_Event before = key_down(SDLK_a), stop = key_down(SDLK_ESCAPE), after = of_type(SDL_QUIT);
  for (SDL_Event *e : {&before, &stop, &after}) ASSERT_EQ(SDL_PushEvent(e), 0);
  EXPECT_FALSE(frame_pass(loop));
  SDL_Event left;
  EXPECT_EQ(SDL_PollEvent(&left), 0) << "the pass drains the queue";
}

TEST_F(FramePass, every_pass_converts_the_shown_buffer_without_a_new_frame) {
  std::memset(buf, 255, picture_size);
  ASSERT_TRUE(frame_pass(loop));
  EXPECT_FALSE(loop.computed);
  const auto pixel = [&](int x, int y) {
    return reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(loop.screen->pixels) +
                                              y * loop.screen->pitch)[x];
  };
  EXPECT_EQ(pixel(0, 24), 0xFFFF);
  EXPECT_EQ(pixel(319, 215), 0xFFFF);
  EXPECT_EQ(pixel(0, 23), 0x0000);
  EXPECT_EQ(pixel(319, 216), 0x0000);
  // A palette switch shows on the next pass, also without a new frame.
  make_palette(16, 1920);
  std::memset(buf, 120, picture_size);
  ASSERT_TRUE(frame_pass(loop));
  EXPECT_EQ(pixel(160, 100), 0x0000);
}

}  // namespace
