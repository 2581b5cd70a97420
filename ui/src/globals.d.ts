// Constants that the build injects into the interface.
declare const __QUELVAR_VERSION__: string;
