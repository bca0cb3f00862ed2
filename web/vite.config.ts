import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

// Two builds share this config: `--mode web` (served by the local service, API at "/api")
// and `--mode desktop` (embedded in the desktop host, API on the local service's port).
// The service address itself comes from VITE_TARVEL_SERVICE_URL in the matching .env file.
const outDirByMode: Record<string, string> = {
  web: "dist",
  desktop: "dist-desktop",
};

export default defineConfig(({ mode }) => ({
  plugins: [react()],
  build: {
    outDir: outDirByMode[mode] ?? "dist",
    emptyOutDir: true,
    // The desktop host embeds the files; a source map would double what it carries.
    sourcemap: false,
    assetsInlineLimit: 0,
  },
  server: {
    port: 5175,
    strictPort: true,
    // The dictionaries sit at the repository root, shared with the engine.
    fs: { allow: [".", "../i18n"] },
    // The dev server fronts the local service so the interface and the API share an origin.
    proxy: {
      "/api": {
        target: process.env.TARVEL_SERVICE_PROXY ?? "http://localhost:8787",
        changeOrigin: false,
      },
    },
  },
}));
