// Build and development-server settings of the interface. The output goes to ../dist, which the
// desktop build embeds; the version comes from the CMake project, the one place it is written.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

function projectVersion(): string {
  // The CMake build passes it in; a bare `npm run dev` reads the same line CMake reads.
  if (process.env.QUELVAR_VERSION) return process.env.QUELVAR_VERSION;
  const cmake = readFileSync(fileURLToPath(new URL("../CMakeLists.txt", import.meta.url)), "utf8");
  const match = /project\(\s*quelvar\s+VERSION\s+([0-9.]+)/.exec(cmake);
  if (!match) throw new Error("no project version in ../CMakeLists.txt");
  return match[1];
}

export default defineConfig({
  plugins: [react()],
  define: { __QUELVAR_VERSION__: JSON.stringify(projectVersion()) },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: { outDir: "../dist", emptyOutDir: true },
  test: { include: ["src/**/*.test.ts"] },
});
