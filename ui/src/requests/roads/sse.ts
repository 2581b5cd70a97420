// Event-stream bodies: the content-type test and a parser fed piece by piece (bytes are decoded
// as UTF-8 across piece borders), plus the whole-body parse a finished call is judged by.
import type { Header, SseEvent } from "./types";

export type ParsedEvent = Omit<SseEvent, "atMs">;

const eventStreamType = /^\s*text\/event-stream\b/i;

export function isEventStreamType(contentType: string | undefined): boolean {
  return contentType !== undefined && eventStreamType.test(contentType);
}

/** The first content-type header, its name compared in any case. */
export function contentTypeOf(headers: Header[]): string | undefined {
  return headers.find((h) => h.name.toLowerCase() === "content-type")?.value;
}

export class EventStreamParser {
  private decoder = new TextDecoder("utf-8");
  private buffer = "";
  private data: string[] = [];
  private name = "";
  private id: string | undefined;
  private retry: number | undefined;
  private lastId = "";

  /** Adds bytes or text; returns the events completed by it. */
  push(piece: Uint8Array | string): ParsedEvent[] {
    this.buffer += typeof piece === "string" ? piece : this.decoder.decode(piece, { stream: true });
    const events: ParsedEvent[] = [];
    const buffer = this.buffer;
    const endOfLine = /\r\n|\r|\n/g;
    let start = 0;
    for (let match = endOfLine.exec(buffer); match; match = endOfLine.exec(buffer)) {
      // A CR at the very end may be the first half of CR LF: wait for more text.
      if (match[0] === "\r" && match.index === buffer.length - 1) break;
      this.line(buffer.slice(start, match.index), events);
      start = match.index + match[0].length;
    }
    this.buffer = buffer.slice(start);
    return events;
  }

  /** The end of the body: the rest is a last line, then the block ends. */
  end(): ParsedEvent[] {
    this.buffer += this.decoder.decode();
    let rest = this.buffer;
    this.buffer = "";
    if (rest.endsWith("\r")) rest = rest.slice(0, -1);
    // Only the last line can be left: push took out every other one.
    const events: ParsedEvent[] = [];
    this.line(rest, events);
    this.line("", events);
    return events;
  }

  private line(line: string, events: ParsedEvent[]): void {
    if (line === "") {
      this.dispatch(events);
      return;
    }
    if (line.startsWith(":")) return;
    const colon = line.indexOf(":");
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? "" : line.slice(colon + 1);
    if (value.startsWith(" ")) value = value.slice(1);
    switch (field) {
      case "data":
        this.data.push(value);
        break;
      case "event":
        this.name = value;
        break;
      case "id":
        if (!value.includes("\0")) this.id = value;
        break;
      case "retry":
        if (/^\d+$/.test(value)) this.retry = Number(value);
        break;
    }
  }

  private dispatch(events: ParsedEvent[]): void {
    if (this.data.length > 0) {
      const event: ParsedEvent = { event: this.name, data: this.data.join("\n"), id: this.id ?? this.lastId };
      if (this.retry !== undefined) event.retry = this.retry;
      events.push(event);
    }
    if (this.id !== undefined && this.id !== "") this.lastId = this.id;
    this.data = [];
    this.name = "";
    this.id = undefined;
    this.retry = undefined;
  }
}

/** The whole body parsed from the start. */
export function parseEventStream(body: Uint8Array | string): ParsedEvent[] {
  const parser = new EventStreamParser();
  return [...parser.push(body), ...parser.end()];
}

/**
 * The final events of a finished call: the whole body parsed again, the i-th event taking the
 * arrival time of the i-th event seen while streaming, or `fallbackMs` past those.
 */
export function finalEvents(body: Uint8Array, seen: SseEvent[], fallbackMs: number): SseEvent[] {
  return parseEventStream(body).map((event, i) => ({ ...event, atMs: i < seen.length ? seen[i].atMs : fallbackMs }));
}
