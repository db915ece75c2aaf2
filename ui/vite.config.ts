import { defineConfig } from 'vitest/config';

// The shell embeds dist/ and puts the SHA-256 of every script file into the page's content security policy, which
// admits no inline script: the build must therefore give script files only, with no inline module-preload helper.
// The PDF builder is imported dynamically and becomes a chunk of its own, admitted by its hash like the entry.
export default defineConfig({
  base: '/',
  // No Babel plugin: esbuild's own JSX transform is all a build for an embedded page needs.
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    modulePreload: false,
    cssCodeSplit: false,
    // Pictures stay files: the policy is written for files of our own origin, not for inlined data.
    assetsInlineLimit: 0,
    rollupOptions: {
      onwarn(warning, warn) {
        // The libraries' "use client" markers mean nothing outside a server-rendering setup.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test/setup.ts'],
    // Some tests load the whole interface afresh, as a page load does; give a busy CI machine room for that.
    testTimeout: 30_000,
  },
});
