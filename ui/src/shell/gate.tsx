// The sign-in gate in front of the frame.
import type { ReactNode } from "react";
import { useShellSession } from "./session";

export function SignInGate({ children }: { children: ReactNode }) {
  const session = useShellSession();
  return session ? <>{children}</> : <main className="page-slot" data-page="sign-in" />;
}
