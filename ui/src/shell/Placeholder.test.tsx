// The placeholder view rendered by Testing Library in jsdom: the product name and the version.
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { Placeholder } from "./Placeholder";

afterEach(cleanup);

describe("Placeholder", () => {
  it("shows the product and the built-in version", () => {
    render(<Placeholder />);
    expect(screen.getByRole("heading").textContent).toBe("Quelvar Desktop");
    expect(screen.getByText(`v${__QUELVAR_VERSION__}`)).toBeTruthy();
  });
});
