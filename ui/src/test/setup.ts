// Loaded before every test file: the waits for the page's state get room on a loaded machine.
// A passing wait returns as soon as its state is there, so only a failing one takes this long.
import { configure } from "@testing-library/react";

configure({ asyncUtilTimeout: 10_000 });
