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
    files: ["scripts/**/*.mjs"],
    languageOptions: { globals: globals.node },
  },
);
