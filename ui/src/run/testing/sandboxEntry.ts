// What the script sandbox takes from the run engine: the templates and the assertion evaluation.
export * from "../templates";
export * from "../assertions";
