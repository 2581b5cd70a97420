// The Authorization panel in jsdom: each mode's fields and notes on HTTP and on gRPC, the API key
// placement that gRPC does not have, and what a change hands back (so collection and folder pages
// can mount the same panel over a scope's auth).
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultAuthFields, type ProtocolLabel } from "../../requests/model";
import { AuthPanel, modeNotes, type AuthValue } from "./AuthPanel";

afterEach(cleanup);

const vault = "Use variables for secrets. Raw passwords and keys should live in the secure vault service.";
const inert = "This method is saved for inheritance now. Full provider signing needs a dedicated runtime signer.";

describe("notes per mode and protocol", () => {
  it.each<[string, ProtocolLabel, string[]]>([
    ["Inherit auth", "HTTP", ["The request will inherit auth from the collection or folder."]],
    ["No auth", "HTTP", []],
    ["Bearer token", "HTTP", ["Sent as the Authorization header with the Bearer scheme.", vault]],
    ["Bearer token", "gRPC", ["Sent as authorization metadata with the Bearer scheme.", vault]],
    ["JWT Bearer", "gRPC", ["Sent as authorization metadata with the Bearer scheme.", vault]],
    ["Basic auth", "HTTP", ["Sent as the Authorization header with the Basic scheme.", vault]],
    ["Basic auth", "gRPC", ["Sent as authorization metadata with the Basic scheme.", vault]],
    ["AWS signature", "HTTP", [vault]],
    ["AWS signature", "gRPC", ["AWS Signature v4 is applied to HTTP and GraphQL requests only; gRPC calls are sent without it.", vault]],
    ["mTLS certificate", "HTTP", ["mTLS private keys must be stored in the certificate vault service. The request keeps only a vault reference."]],
    ["Hawk authentication", "HTTP", [inert, vault]],
    ["ASAP (Atlassian)", "gRPC", [inert, vault]],
  ])("%s on %s", (mode, protocol, notes) => {
    expect(modeNotes(mode, protocol)).toEqual(notes);
  });

  it("a scope gives its own sentence for inheriting", () => {
    expect(modeNotes("Inherit auth", "HTTP", "The folder inherits from its collection.")).toEqual(["The folder inherits from its collection."]);
  });
});

function mount(mode: string, protocol: ProtocolLabel = "HTTP") {
  const onChange = vi.fn<(value: AuthValue) => void>();
  const value: AuthValue = { mode, fields: defaultAuthFields("{{token}}") };
  render(<AuthPanel value={value} protocol={protocol} resolve={(t) => t} onChange={onChange} />);
  return onChange;
}

const fieldNames = () => screen.queryAllByRole("textbox").map((f) => f.getAttribute("aria-label"));

describe("fields", () => {
  it.each<[string, string[]]>([
    ["Bearer token", ["Token"]],
    ["Basic auth", ["Username", "Password"]],
    ["OAuth 1.0", ["Key", "Secret"]],
    ["AWS signature", ["Access key ID", "Secret access key", "Session token", "Region", "Service"]],
    ["API key", ["Key name", "Key value"]],
    ["mTLS certificate", ["Certificate reference"]],
    ["No auth", []],
    ["Inherit auth", []],
  ])("%s", (mode, names) => {
    mount(mode);
    expect(fieldNames()).toEqual(names);
  });

  it("an unknown stored mode shows as Inherit auth", () => {
    mount("Kerberos");
    expect((screen.getByRole("combobox", { name: "Authorization" }) as HTMLSelectElement).value).toBe("Inherit auth");
  });

  it("the API key goes in the header or the query on HTTP; on gRPC it is always metadata", () => {
    const onChange = mount("API key");
    fireEvent.change(screen.getByRole("combobox", { name: "Add to" }), { target: { value: "query" } });
    expect(onChange.mock.calls[0][0].fields.apiKeyPlacement).toBe("query");
    cleanup();
    mount("API key", "gRPC");
    expect(screen.queryByRole("combobox", { name: "Add to" })).toBeNull();
  });

  it("a typed value and a new mode come back whole", () => {
    const onChange = mount("Basic auth");
    fireEvent.change(screen.getByRole("textbox", { name: "Username" }), { target: { value: "ada" } });
    expect(onChange.mock.calls[0][0]).toEqual({ mode: "Basic auth", fields: { ...defaultAuthFields("{{token}}"), basicUsername: "ada" } });
    fireEvent.change(screen.getByRole("combobox", { name: "Authorization" }), { target: { value: "Digest auth" } });
    expect(onChange.mock.calls[1][0].mode).toBe("Digest auth");
  });

  it("OAuth 2.0 shows the grant's own fields, starting from the defaults", () => {
    const onChange = mount("OAuth 2.0");
    expect(fieldNames()).toEqual(["Token", "Token URL", "Client ID", "Client secret", "Scope", "Audience"]);
    fireEvent.change(screen.getByRole("combobox", { name: "Grant type" }), { target: { value: "password" } });
    const oauth2 = onChange.mock.calls[0][0].fields.oauth2;
    expect([oauth2?.grantType, oauth2?.clientId, oauth2?.callbackUrl]).toEqual(["password", "{{clientId}}", "http://127.0.0.1:8765/callback"]);
  });
});
