// The texts made from summary entries: the sentence, golden Markdown and plain summaries, their
// limits and the count of what they leave out, escaping, and the push, commit and restore messages.
import { describe, expect, it } from "vitest";
import { request, snapshot } from "../format/fixtures/build";
import { changeList } from "./changes";
import { type SummaryEntry, summaryEntries } from "./summary";
import { commitMessageWithSummary, defaultPushMessage, markdownSummary, plainSummary, restoreMessage, summarySentence } from "./summaryText";

const entry = (fields: Partial<SummaryEntry>): SummaryEntry => ({
  entity: "request",
  id: "x",
  name: "Req",
  change: "modified",
  method: "",
  where: "",
  details: [],
  credentials: [],
  ...fields,
});
const nextLine = (start: string, index: number) =>
  start === "Change summary: " ? `- changed request GET "Request number ${index}" (in Users / Admin): URL` : `- changed \`GET\` **Request number ${index}** (in Users / Admin): URL`;
const tail = (n: number) => `…and ${n} more ${n === 1 ? "change" : "changes"}; the sync history in Quelvar lists them all.`;

describe("summarySentence", () => {
  const rows: Array<[string, SummaryEntry[], string]> = [
    ["nothing", [], "no changes to the collection"],
    [
      "every group in order, zero counts left out",
      [
        entry({ entity: "collection" }),
        entry({ entity: "folder", change: "deleted" }),
        entry({ change: "added" }),
        entry({ change: "added", credentials: ["Authorization header"] }),
        entry({ change: "modified" }),
      ],
      "2 requests added, 1 changed; 1 folder removed; collection settings changed; credentials present",
    ],
    ["a first count of one", [entry({ entity: "environment", change: "modified" }), entry({ entity: "environment", change: "deleted" })], "1 environment changed, 1 removed"],
    ["plural nouns", [entry({ entity: "folder", change: "deleted" }), entry({ entity: "folder", change: "deleted" })], "2 folders removed"],
  ];
  it.each(rows)("%s", (_name, entries, sentence) => {
    expect(summarySentence(entries)).toBe(sentence);
  });
});

describe("markdown and plain summaries", () => {
  const entries = [
    entry({ id: "1", name: "Create   user ", method: "POST", where: "Users / Admin", details: ["URL", "body"], credentials: ["Authorization header"] }),
    entry({ id: "2", name: "List", method: "GET", change: "added" }),
    entry({ id: "3", entity: "folder", name: "Old", change: "deleted" }),
    entry({ id: "c", entity: "collection", name: "Demo", details: ["description"] }),
  ];

  it("golden texts", () => {
    expect(markdownSummary("Demo", entries)).toBe(
      [
        "### Change summary",
        "",
        "**Demo**: 1 request added, 1 changed; 1 folder removed; collection settings changed; credentials present.",
        "",
        "**Credentials present:** one object holds a typed value where a credential goes. It will be readable in the repository; use a {{variable}} or a secret variable.",
        "",
        "**Collection**",
        "",
        "- changed **Demo**: description",
        "",
        "**Requests**",
        "",
        "- added `GET` **List**",
        "- changed `POST` **Create user** (in Users / Admin): URL, body — **credentials present** (Authorization header)",
        "",
        "**Folders**",
        "",
        "- removed **Old**",
      ].join("\n"),
    );
    expect(plainSummary("Demo", entries)).toBe(
      [
        "Change summary: 1 request added, 1 changed; 1 folder removed; collection settings changed; credentials present",
        '- changed collection "Demo": description',
        '- added request GET "List"',
        '- changed request POST "Create user" (in Users / Admin): URL, body [credentials present: Authorization header]',
        '- removed folder "Old"',
      ].join("\n"),
    );
    expect(markdownSummary("Demo", [entries[0], { ...entries[1], credentials: ["variable TOKEN"] }])).toContain("**Credentials present:** 2 objects hold a typed value");
  });

  it("escapes every user text in Markdown, never the structure, and shortens names and methods", () => {
    const name = "a*b_[x]<y>|z\\`q@w";
    const text = markdownSummary("C@t", [entry({ name, method: "M`".repeat(15), where: "F_1", details: ['renamed from "x|y"'], credentials: ["X_Token header"] })]);
    expect(text).toContain("**a\\*b\\_\\[x\\]\\<y\\>\\|z\\\\'q@\u200bw**");
    expect(text).toContain("**C@\u200bt**: ");
    expect(text).toContain("- changed `M'M'M'M'M'M'M'M'M'M'` **");
    expect(text).toContain(' (in F\\_1): renamed from "x\\|y" — **credentials present** (X\\_Token header)');
    const long = `${"n".repeat(130)}`;
    expect(plainSummary("Demo", [entry({ name: long })])).toContain(`"${"n".repeat(119)}…"`);
  });

  it("keeps 200 changes within each limit and counts what it leaves out", () => {
    const many = Array.from({ length: 200 }, (_, index) =>
      entry({ id: `r${index}`, name: `Request number ${index}`, method: "GET", where: "Users / Admin", details: ["URL"] }),
    );
    const listedIn = (text: string) => text.split("\n").filter((line) => line.startsWith("- ")).length;
    const cut: Array<[string, number, string]> = [
      [markdownSummary("Demo", many), 2200, "### Change summary"],
      [plainSummary("Demo", many), 1200, "Change summary: "],
    ];
    for (const [text, limit, start] of cut) {
      expect(text.startsWith(start)).toBe(true);
      expect(text.length).toBeLessThanOrEqual(limit);
      const listed = listedIn(text);
      expect(listed).toBeGreaterThan(5);
      expect(text.endsWith(`\n\n${tail(200 - listed)}`)).toBe(true);
      // One entry more would have come within 90 characters of the limit.
      const shown = text.slice(0, text.lastIndexOf("\n\n…and"));
      expect(shown.length + 1 + nextLine(start, listed).length).toBeGreaterThan(limit - 90);
    }
    // The sync panel's copy takes them all.
    const whole = markdownSummary("Demo", many, 20000);
    expect([listedIn(whole), whole.includes("more changes")]).toEqual([200, false]);
  });

  it("counts a group's heading toward the margin, and takes an entry that ends exactly 90 from the limit", () => {
    const request = entry({ name: "First" });
    const folder = entry({ entity: "folder", name: "Second" });
    const full = markdownSummary("Demo", [request, folder], 100000);
    const beforeFolders = full.indexOf("\n\n**Folders**");
    // The folder's line alone would fit, but not with its heading.
    const limit = beforeFolders + "\n- changed **Second**".length + 90;
    expect(markdownSummary("Demo", [request, folder], limit)).toBe(`${full.slice(0, beforeFolders)}\n\n${tail(1)}`);
    expect(markdownSummary("Demo", [request, folder], full.length + 90)).toBe(full);
    expect(markdownSummary("Demo", [request, folder], full.length + 89)).toBe(`${full.slice(0, beforeFolders)}\n\n${tail(1)}`);
  });
});

describe("messages", () => {
  it("push, commit and restore messages", () => {
    const before = snapshot({ requests: [request({ id: "r0", name: "Changed", url: "/a" })] });
    const after = snapshot({
      collection: { ...before.collection, description: "now documented" },
      requests: [request({ id: "r0", name: "Changed", url: "/b" }), request({ id: "r1", name: "One" }), request({ id: "r2", name: "Two" })],
    });
    const message = defaultPushMessage("Demo", changeList(before, after));
    expect(message).toBe("Update Demo from Quelvar (2 added, 1 changed)");
    const requestsOnly = summaryEntries(before, after).filter((e) => e.entity === "request");
    const commit = commitMessageWithSummary(message, plainSummary("Demo", requestsOnly));
    expect(commit).toBe(
      [
        "Update Demo from Quelvar (2 added, 1 changed)",
        "",
        "Change summary: 2 requests added, 1 changed",
        '- added request "One"',
        '- added request "Two"',
        '- changed request "Changed": URL',
      ].join("\n"),
    );
    // A message that already carries a summary gets the new one in its place.
    expect(commitMessageWithSummary(`${commit}\n`, "Change summary: no changes to the collection")).toBe(
      "Update Demo from Quelvar (2 added, 1 changed)\n\nChange summary: no changes to the collection",
    );
    expect(defaultPushMessage("Demo", changeList(before, { ...before, collection: after.collection }))).toBe("Update Demo from Quelvar");
    expect(defaultPushMessage("Demo", changeList(after, before))).toBe("Update Demo from Quelvar (1 changed, 2 deleted)");
    expect(restoreMessage("Demo", "0123456789ab")).toBe("Restore Demo to 0123456 from Quelvar");
  });
});
