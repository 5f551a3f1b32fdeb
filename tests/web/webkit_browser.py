#!/usr/bin/env python3
# A small browser on WebKitGTK for the browser tests, started by WebKit's
# WebDriver (WebKitWebDriver, through the capability
# webkitgtk:browserOptions.binary) in place of a full browser:
#   webkit_browser.py --automation --errors FILE --pid FILE [--autoplay] [--fill-screen]
# It gives the driver its windows, one web view each, and what classic
# WebDriver lacks:
# - scripts that run in every document before its own (the page's
#   beforeLoad): a page posts one to the message handler ulvBeforeLoad, and
#   from then on it runs at the start of every document of that window;
# - the page's errors (console.error, uncaught exceptions and rejections,
#   failed loads, a crashed web process), one JSON string a line in FILE;
# - the window's inner size (ulvViewport: [width, height], CSS pixels).
# It writes its process id to the --pid FILE (the test waits for its end).
# --autoplay: pages may start sound without a gesture (the website policy
# allows autoplay); otherwise sound waits for a gesture.
# --fill-screen: each window at 0,0, as large as the screen and without a
# frame (on a display with no window manager, nothing else places it).
import json
import os
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import Gtk, WebKit2  # noqa: E402

args = sys.argv[1:]
autoplay = '--autoplay' in args
fill_screen = '--fill-screen' in args
errors_file = args[args.index('--errors') + 1] if '--errors' in args else None

# Reports the page's errors to the message handler ulvError: what the other
# engines' clients learn from the browser (console.error, exceptions, loads
# that failed).
ERROR_REPORTER = r"""
(() => {
  const report = (text) => { try { webkit.messageHandlers.ulvError.postMessage(String(text)); } catch (e) {} };
  const error = console.error;
  console.error = function (...a) { report('console.error: ' + a.map(String).join(' ')); return error.apply(this, a); };
  addEventListener('error', (e) => {
    const t = e.target;
    if (!e.isTrusted) return;  // an error event a page sends itself is no error of the browser's
    if (t && t !== window && (t.src || t.href)) report(`log: failed to load ${t.src || t.href}`);
    else report(`exception: ${e.message} (${e.filename}:${e.lineno})`);
  }, true);
  addEventListener('unhandledrejection', (e) => report('exception: unhandled rejection: ' +
    (e.reason && e.reason.stack ? e.reason.stack : e.reason)));
})();
"""


def report(text):
    if errors_file:
        with open(errors_file, 'a', encoding='utf-8') as f:
            f.write(json.dumps(text) + '\n')


def at_document_start(source):
    return WebKit2.UserScript.new(source, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                  WebKit2.UserScriptInjectionTime.START, None, None)


windows = []


def new_view(context):
    content = WebKit2.UserContentManager()
    content.add_script(at_document_start(ERROR_REPORTER))
    settings = WebKit2.Settings(enable_webaudio=True, enable_fullscreen=True,
                                media_playback_requires_user_gesture=not autoplay,
                                enable_write_console_messages_to_stdout=False)
    policies = WebKit2.WebsitePolicies(
        autoplay=WebKit2.AutoplayPolicy.ALLOW if autoplay else WebKit2.AutoplayPolicy.DENY)
    view = WebKit2.WebView(web_context=context, is_controlled_by_automation=True,
                           user_content_manager=content, settings=settings, website_policies=policies)
    window = Gtk.Window()
    if fill_screen:
        screen = window.get_screen()
        window.set_decorated(False)
        window.move(0, 0)
        window.set_default_size(screen.get_width(), screen.get_height())
    else:
        window.set_default_size(1280, 720)
    window.add(view)

    def on_message(manager, result, name):
        value = result.get_js_value()
        if name == 'ulvError':
            report(value.to_string())
        elif name == 'ulvBeforeLoad':
            manager.add_script(at_document_start('(() => {\n' + value.to_string() + '\n})();'))
        elif name == 'ulvViewport':
            width, height = json.loads(value.to_json(0))
            window.resize(width, height)
    for name in ('ulvError', 'ulvBeforeLoad', 'ulvViewport'):
        content.register_script_message_handler(name)
        content.connect('script-message-received::' + name, on_message, name)

    view.connect('load-failed', lambda v, event, uri, err: report(f'log: {uri}: {err.message}') or False)
    view.connect('web-process-terminated', lambda v, reason: report(f'the web process ended ({reason.value_nick})'))

    def on_close(v):
        window.destroy()
    view.connect('close', on_close)

    def on_destroy(w):
        windows.remove(w)
        if not windows:
            Gtk.main_quit()
    window.connect('destroy', on_destroy)
    windows.append(window)
    window.show_all()
    return view


def main():
    if '--pid' in args:
        with open(args[args.index('--pid') + 1], 'w', encoding='utf-8') as f:
            f.write(f'{os.getpid()}\n')
    context = WebKit2.WebContext.new_ephemeral()
    context.set_automation_allowed(True)

    def on_automation(ctx, session):
        info = WebKit2.ApplicationInfo()
        info.set_name('ulvenrak-webkit-browser')
        info.set_version(1, 0, 0)
        session.set_application_info(info)
        session.connect('create-web-view', lambda s: new_view(ctx))
    context.connect('automation-started', on_automation)
    # The driver asks for the first window; until then the program waits.
    Gtk.main()


if __name__ == '__main__':
    main()
