// Only the build settings this interface reads; the rest of Vite's client types are not needed.
interface ImportMetaEnv {
  /** The maker's public API, "https://" and the host; the shell's content security policy must admit the same. */
  readonly VITE_MAKER_API_BASE?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
