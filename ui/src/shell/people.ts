// How a person is written in the shell: rail initials, Home's first name and role words.
function parts(text: string, separators: RegExp): string[] {
  return text.split(separators).filter((p) => p !== "");
}

export function initials(displayName: string, email: string): string {
  const source = displayName.trim() !== "" ? displayName : email;
  const letters = parts(source, /[\s@._-]+/)
    .slice(0, 2)
    .map((p) => [...p][0])
    .join("")
    .toUpperCase();
  return letters === "" ? "U" : letters;
}

export function firstName(displayName: string, email: string): string {
  const source = displayName.trim() !== "" ? displayName : (email.split("@")[0] ?? "");
  const first = parts(source, /[\s._-]+/)[0];
  if (first === undefined) return "";
  const [head, ...rest] = [...first];
  return head.toUpperCase() + rest.join("");
}

export function greeting(displayName: string, email: string): string {
  const name = firstName(displayName, email);
  return name === "" ? "Welcome back" : `Welcome back, ${name}`;
}

export function roleWords(role: string): string {
  return parts(role, /[\s_-]+/)
    .map((w) => w[0].toUpperCase() + w.slice(1))
    .join(" ");
}
