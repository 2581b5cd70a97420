// A module's icon: simple line drawings, no image is fetched.
import type { ModuleId } from "./modules";

const paths: Partial<Record<ModuleId, string>> = {
  home: "M4 11l8-7 8 7v9h-5v-6H9v6H4z",
  collections: "M4 5h6l2 2h8v12H4z",
  tests: "M5 12l4 4 10-10",
  flows: "M6 6h4v4H6zM14 14h4v4h-4zM10 8h4v8",
  git: "M7 4v16M7 8a5 5 0 0 0 10 0M17 4v4",
  diagrams: "M4 4h6v6H4zM14 14h6v6h-6zM10 7h4v10",
  printers: "M6 9V4h12v5M5 9h14v7H5zM8 14h8v6H8z",
  documents: "M6 3h8l4 4v14H6zM14 3v4h4",
  budget: "M4 7h16v12H4zM4 11h16M15 15h2",
  calendar: "M4 6h16v14H4zM4 10h16M8 3v5M16 3v5",
  databases: "M5 6c0-3 14-3 14 0v12c0 3-14 3-14 0zM5 6c0 3 14 3 14 0M5 12c0 3 14 3 14 0",
  servers: "M4 5h16v6H4zM4 13h16v6H4zM7 8h1M7 16h1",
  team: "M9 11a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM3 20c0-4 12-4 12 0M16 11a3 3 0 1 0 0-6M18 20c0-3-1-4-3-5",
  mail: "M3 6h18v12H3zM3 6l9 7 9-7",
  admin: "M12 3l8 4v5c0 5-4 8-8 9-4-1-8-4-8-9V7z",
  settings: "M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6zM12 2v3M12 19v3M2 12h3M19 12h3",
};

export function ModuleIcon({ id, size = 20 }: { id: ModuleId; size?: number }) {
  return (
    <svg className="module-icon" width={size} height={size} viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round">
      <path d={paths[id] ?? paths.home} />
    </svg>
  );
}
