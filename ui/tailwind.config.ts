import type { Config } from 'tailwindcss';

export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  theme: {
    extend: {
      // The shell makes the web view's sans-serif the desktop's interface font (what "system-ui" names), and looks it
      // up far faster by that name; the colour emoji fonts stay behind it for the symbols it lacks.
      fontFamily: {
        sans: ['sans-serif', '"Apple Color Emoji"', '"Segoe UI Emoji"', '"Segoe UI Symbol"', '"Noto Color Emoji"'],
      },
      // The faint shadow of panels and the header as a hairline, not a blur: the web view paints a blurred shadow in
      // software over the whole box, which cost the first drawing of the window tens of milliseconds.
      boxShadow: { sm: '0 1px 0 0 rgb(0 0 0 / 0.05)' },
    },
  },
  plugins: [],
  // The utilities' variables (shadows, rings, transforms, filters) set on the elements that use them, not on every
  // element and its ::before and ::after: the web view resolved those forty variables for each element a screen drew,
  // about half of the style work of a list's first rows.
  experimental: { optimizeUniversalDefaults: true },
} satisfies Config;
