// The event-stream parser against the format's edge cases, fed whole and split at every byte.
import { describe, expect, it } from "vitest";
import { EventStreamParser, finalEvents, isEventStreamType, parseEventStream, type ParsedEvent } from "./sse";

const bytes = (text: string) => new TextEncoder().encode(text);

const cases: Array<[string, string, ParsedEvent[]]> = [
  ["one event", "data: 1\n\n", [{ event: "", data: "1", id: "" }]],
  ["CR LF, CR and LF endings", "data: a\r\ndata: b\rdata: c\n\r\n", [{ event: "", data: "a\nb\nc", id: "" }]],
  ["event name, id and retry", "event: tick\nid: 7\nretry: 1500\ndata: x\n\n", [{ event: "tick", data: "x", id: "7", retry: 1500 }]],
  ["a comment line is skipped", ": keep-alive\ndata: y\n\n", [{ event: "", data: "y", id: "" }]],
  ["one leading blank only is dropped", "data:  two\ndata:none\n\n", [{ event: "", data: " two\nnone", id: "" }]],
  ["a line without a colon is a field name", "data\n\n", [{ event: "", data: "", id: "" }]],
  ["an id holding NUL is ignored", "id: 1\ndata: a\n\nid: b\u0000c\ndata: b\n\n", [
    { event: "", data: "a", id: "1" },
    { event: "", data: "b", id: "1" },
  ]],
  ["a retry that is not all digits is ignored", "retry: 10s\ndata: a\n\nretry: -5\ndata: b\n\n", [
    { event: "", data: "a", id: "" },
    { event: "", data: "b", id: "" },
  ]],
  ["a block without data sets the last id", "id: 42\n\ndata: later\n\n", [{ event: "", data: "later", id: "42" }]],
  ["a block's own id wins over the last id", "id: 1\ndata: a\n\nid: 2\ndata: b\n\ndata: c\n\n", [
    { event: "", data: "a", id: "1" },
    { event: "", data: "b", id: "2" },
    { event: "", data: "c", id: "2" },
  ]],
  ["the name is cleared between blocks", "event: a\ndata: 1\n\ndata: 2\n\n", [
    { event: "a", data: "1", id: "" },
    { event: "", data: "2", id: "" },
  ]],
  ["unknown fields are ignored", "foo: bar\ndata: z\n\n", [{ event: "", data: "z", id: "" }]],
  ["the end of the body ends the last block", "data: tail", [{ event: "", data: "tail", id: "" }]],
  ["a trailing CR at the end of the body", "data: tail\r", [{ event: "", data: "tail", id: "" }]],
  ["multi-byte text", "data: héllo ✓ 🙂\n\n", [{ event: "", data: "héllo ✓ 🙂", id: "" }]],
  ["empty body", "", []],
];

describe("event-stream parser", () => {
  it.each(cases)("%s, whole", (_name, text, expected) => {
    expect(parseEventStream(bytes(text))).toEqual(expected);
  });

  it.each(cases)("%s, split at every byte", (_name, text, expected) => {
    const all = bytes(text);
    for (let cut = 0; cut <= all.length; cut += 1) {
      const parser = new EventStreamParser();
      const events = [...parser.push(all.subarray(0, cut)), ...parser.push(all.subarray(cut)), ...parser.end()];
      expect(events, `cut at ${cut}`).toEqual(expected);
    }
  });

  it.each(cases)("%s, one byte at a time", (_name, text, expected) => {
    const parser = new EventStreamParser();
    const events: ParsedEvent[] = [];
    for (const byte of bytes(text)) events.push(...parser.push(Uint8Array.of(byte)));
    expect([...events, ...parser.end()]).toEqual(expected);
  });

  it("a lone CR at the end of a chunk, then LF and a second line, gives one event", () => {
    const parser = new EventStreamParser();
    expect(parser.push(bytes("data: a\r"))).toEqual([]);
    expect(parser.push(bytes("\ndata: b\n\n"))).toEqual([{ event: "", data: "a\nb", id: "" }]);
  });

  it("events come out as soon as their block is complete", () => {
    const parser = new EventStreamParser();
    expect(parser.push(bytes("data: 1\n"))).toEqual([]);
    expect(parser.push(bytes("\ndata: 2"))).toEqual([{ event: "", data: "1", id: "" }]);
    expect(parser.end()).toEqual([{ event: "", data: "2", id: "" }]);
  });

  it("final events take the arrival times seen, then the fallback", () => {
    const seen = [{ event: "", data: "1", id: "", atMs: 5 }];
    expect(finalEvents(bytes("data: 1\n\ndata: 2\n\n"), seen, 99).map((e) => e.atMs)).toEqual([5, 99]);
  });
});

describe("event-stream content type", () => {
  it.each([
    ["text/event-stream", true],
    ["  Text/Event-Stream; charset=utf-8", true],
    ["text/event-stream;", true],
    ["text/event-streams", false],
    ["text/event-stream-x", true],
    ["application/json", false],
    ["x text/event-stream", false],
    [undefined, false],
  ])("%s -> %s", (type, expected) => {
    expect(isEventStreamType(type)).toBe(expected);
  });
});
