// A module's icon: the line drawing its definition gives; no image is fetched.
export function ModuleIcon({ icon, size = 20 }: { icon: string; size?: number }) {
  return (
    <svg className="module-icon" width={size} height={size} viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round">
      <path d={icon} />
    </svg>
  );
}
