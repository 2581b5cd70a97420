// A helper the format tests share: the message of a refused conversion.
import { expect } from "vitest";
import { ServiceMapError } from "../model";

/** The message of the ServiceMapError that `run` throws; fails the test when it throws none or another. */
export function mapFailure(run: () => unknown): string {
  try {
    run();
  } catch (error) {
    expect(error).toBeInstanceOf(ServiceMapError);
    return (error as Error).message;
  }
  throw new Error("expected a ServiceMapError");
}
