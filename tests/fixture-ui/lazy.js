// Loaded by dynamic import() and by the module worker.
export function double(x) {
  return 2 * x;
}
