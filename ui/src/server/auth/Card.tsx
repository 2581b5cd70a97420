// The frame of every sign-in sub-screen: the notice strip, the brand line, the title, and in the
// desktop the server line below; and the one error line. A new sub-screen takes the focus to its
// first field, or to its title when it has none.
import { useLayoutEffect, useRef, type ComponentType, type ReactNode } from "react";
import { isDesktopHost } from "../../host/host";
import { ServerLine } from "./ServerAddress";
import { brandLine } from "./strings";

/** The notice strip above every sub-screen: the installation's notices, when a view for them is set. */
export const signInSlots: { notices: ComponentType | null } = { notices: null };

const fieldSelector = "input:not([disabled]):not([type='hidden']), select:not([disabled]), textarea:not([disabled])";

/** `screen` names the sub-screen (its title when not given); a new one moves the focus. */
export function Card({ title, screen = title, children }: { title: string; screen?: string; children: ReactNode }) {
  const Notices = signInSlots.notices;
  const card = useRef<HTMLElement>(null);
  const heading = useRef<HTMLHeadingElement>(null);
  useLayoutEffect(() => {
    const field = card.current?.querySelector<HTMLElement>(fieldSelector);
    (field ?? heading.current)?.focus();
  }, [screen]);
  return (
    <main className="signin">
      {Notices && <Notices />}
      <section className="signin-card" ref={card}>
        <p className="signin-brand">{brandLine}</p>
        <h1 ref={heading} tabIndex={-1}>
          {title}
        </h1>
        {children}
      </section>
      {isDesktopHost() && <ServerLine />}
    </main>
  );
}

/** The id of a field's error line, for the field's `aria-describedby`. */
export const errorLineId = "signin-error";

export function ErrorLine({ text, id }: { text: string; id?: string }) {
  return text === "" ? null : (
    <p className="signin-error" role="alert" id={id}>
      {text}
    </p>
  );
}

