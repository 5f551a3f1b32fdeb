// The linter of the page's JavaScript (npm ci installs the version that
// package-lock.json pins; tests/web/lint_js.sh runs it). ESLint's
// recommended rules, with strict equality, no var and const where nothing
// is assigned again.
import js from '@eslint/js';

const rules = {
  ...js.configs.recommended.rules,
  eqeqeq: 'error',
  'no-var': 'error',
  'prefer-const': 'error',
};

export default [
  {
    // An emscripten JavaScript library: a script that emscripten evaluates,
    // copying its functions into the page's program, where Module, SDL and
    // the library's own $-names (without the $) are in scope.
    files: ['web/page_clock.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {
        mergeInto: 'readonly', LibraryManager: 'readonly', Module: 'readonly', SDL: 'readonly',
        pageClock: 'readonly', performance: 'readonly', setInterval: 'readonly', clearInterval: 'readonly',
      },
    },
    rules,
  },
  {
    // Its tests under node.
    files: ['tests/web/page_clock_test.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { process: 'readonly', console: 'readonly' },
    },
    rules,
  },
];
