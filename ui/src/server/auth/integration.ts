// What sign-in hands to the shell: the organisation's module map and the analytics events.
export const signInIntegration = {
  publishModules(map: Record<string, boolean>): void {
    void map;
  },
  track(event: string, properties?: Record<string, unknown>): void {
    void event;
    void properties;
  },
};
