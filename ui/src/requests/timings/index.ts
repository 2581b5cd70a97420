// Response timings: the phase list, the diagnosis, duration texts, percentiles, the comparison
// of this computer with the Quelvar server, HAR timings, and the Timeline's view of them.
export * from "./strings";
export { phases, diagnosis, durationText, percentile, type Phase, type PhaseKey } from "./phases";
export { comparisonTable, verdict, type Cell, type ComparisonRow } from "./comparison";
export { harTimings, type HarTimings } from "./har";
export { compareRoads, type CompareOptions, type Comparison, type LocalRoad } from "./compare";
export { TimingsView, type TimingsViewProps } from "./TimingsView";
