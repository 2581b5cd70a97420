// A module worker: its static import only works when the scheme serves modules to workers.
import { double } from "./lazy.js";

self.onmessage = (event) => self.postMessage(double(event.data));
