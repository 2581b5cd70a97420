// The frame of every sign-in sub-screen: the notice strip, the brand line, the title, and in the
// desktop the server line below; and the one error line.
import type { ComponentType, ReactNode } from "react";
import { isDesktopHost } from "../../host/host";
import { ServerLine } from "./ServerAddress";
import { brandLine } from "./strings";

/** The notice strip above every sub-screen: the installation's notices, when a view for them is set. */
export const signInSlots: { notices: ComponentType | null } = { notices: null };

export function Card({ title, children }: { title: string; children: ReactNode }) {
  const Notices = signInSlots.notices;
  return (
    <main className="signin">
      {Notices && <Notices />}
      <section className="signin-card">
        <p className="signin-brand">{brandLine}</p>
        <h1>{title}</h1>
        {children}
      </section>
      {isDesktopHost() && <ServerLine />}
    </main>
  );
}

export function ErrorLine({ text }: { text: string }) {
  return text === "" ? null : (
    <p className="signin-error" role="alert">
      {text}
    </p>
  );
}

