// The events of an event stream: the count line (live or ended, stopped by the user or not) and a
// list that renders only the rows in view, so tens of thousands of events stay cheap.
import { useState } from "react";
import type { SseEvent } from "../../requests/roads/types";
import { eventTexts } from "./strings";

export const eventRowHeight = 28;
const listHeight = 280;
const spare = 8;

/** The rows to render for a scroll position: a window around what is in view. */
export function rowsInView(count: number, scrollTop: number, height = listHeight, rowHeight = eventRowHeight): { first: number; last: number } {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - spare);
  const last = Math.min(count, Math.ceil((scrollTop + height) / rowHeight) + spare);
  return { first, last };
}

export function EventsView({ events, live, stopped }: { events: readonly SseEvent[]; live: boolean; stopped: boolean }) {
  const [scrollTop, setScrollTop] = useState(0);
  const { first, last } = rowsInView(events.length, scrollTop);
  return (
    <section className="response-events" aria-label={eventTexts.list}>
      <p className="response-events-count" role="status">
        {live ? eventTexts.live(events.length) : eventTexts.count(events.length, stopped)}
      </p>
      <div className="response-events-list" style={{ height: Math.min(listHeight, Math.max(events.length, 1) * eventRowHeight) }} onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
        <div style={{ height: events.length * eventRowHeight, position: "relative" }}>
          {events.slice(first, last).map((event, i) => (
            <div key={first + i} className="response-event" style={{ top: (first + i) * eventRowHeight, height: eventRowHeight }} data-index={first + i}>
              <span className="event-at">{eventTexts.at(event.atMs)}</span>
              <span className="event-name">{event.event !== "" ? event.event : eventTexts.defaultName}</span>
              {event.id !== "" && <span className="event-id">{eventTexts.id(event.id)}</span>}
              <span className="event-data">{event.data}</span>
            </div>
          ))}
        </div>
      </div>
    </section>
  );
}
