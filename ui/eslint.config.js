// Lint settings of the interface: the recommended rules of ESLint and typescript-eslint over our
// own sources; generated code and build output are left out.
import js from "@eslint/js";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["src/gen/**", "node_modules/**", "../dist/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    rules: {
      // Host rejections are plain strings by contract.
      "@typescript-eslint/only-throw-error": "off",
      "no-throw-literal": "off",
    },
  },
  {
    // Host calls go through the typed contract of src/host/commands.ts: nothing outside the host
    // wrapper reaches the bridge's invoke, listen or host object by itself.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/host/**"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/host/host", "**/host/host.ts", "**/host/bridge/*"],
              importNames: ["invoke", "listen", "createHost"],
              message: "Call the host through src/host/commands.ts (callHost, onHostEvent).",
            },
          ],
        },
      ],
      "no-restricted-syntax": [
        "error",
        {
          selector: "MemberExpression[property.name='__QUELVAR_HOST__']",
          message: "Only src/host touches the host object; use isDesktopHost or src/host/commands.ts.",
        },
      ],
    },
  },
  {
    files: ["scripts/**/*.mjs"],
    languageOptions: { globals: globals.node },
  },
);
