// Properties of the snapshot merge over generated snapshots (a seeded generator, so a failure
// names its seed): one-sided changes come through unchanged, disjoint edits commute, and no
// folder tree ever ends with a cycle or a missing parent.
import { describe, expect, it } from "vitest";
import type { CollectionSnapshot, FolderRecord } from "../format/records";
import { environment, folder, request, snapshot } from "../format/fixtures/build";
import { changeList } from "./changes";
import { copyValue } from "../format/mask";
import { merge } from "./merge";

function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n: number) => Math.floor(next() * n);
  const pick = <T,>(items: readonly T[]): T | undefined => (items.length === 0 ? undefined : items[below(items.length)]);
  return { next, below, pick };
}
type Random = ReturnType<typeof generator>;

function baseSnapshot(random: Random): CollectionSnapshot {
  const folders: FolderRecord[] = [];
  for (let index = 0; index < 8; index += 1) {
    folders.push(folder({ id: `f${index}`, name: `Folder ${index}`, parentId: index === 0 ? "" : (random.pick(["", ...folders.map((f) => f.id)]) ?? "") }));
  }
  const requests = Array.from({ length: 16 }, (_, index) =>
    request({
      id: `r${index}`,
      name: `Request ${index}`,
      folderId: random.pick(["", ...folders.map((f) => f.id)]) ?? "",
      url: `/r/${index}`,
      docs: "one\ntwo\nthree\nfour\n",
      settings: { http: { timeoutMs: 1000, followRedirects: true } },
    }),
  );
  const environments = [0, 1].map((index) =>
    environment({ id: `e${index}`, variables: [{ key: "HOST", value: "h", secret: false }, { key: "TOKEN", value: "", secret: true }] }),
  );
  return snapshot({ folders, requests, environments });
}

function descendants(folders: readonly FolderRecord[], id: string): Set<string> {
  const found = new Set([id]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const f of folders) {
      if (!found.has(f.id) && found.has(f.parentId)) {
        found.add(f.id);
        grew = true;
      }
    }
  }
  return found;
}

/** A valid snapshot with a few edits, touching only the objects `mayTouch` allows. */
function edited(random: Random, from: CollectionSnapshot, tag: string, mayTouch: (id: string) => boolean): CollectionSnapshot {
  const s = copyValue(from);
  for (let edit = 0; edit < 6; edit += 1) {
    const requests = s.requests.filter((r) => mayTouch(r.id));
    const folders = s.folders.filter((f) => mayTouch(f.id));
    const r = random.pick(requests);
    const f = random.pick(folders);
    switch (random.below(9)) {
      case 0:
        if (r) r.name = `${r.name} ${tag}`;
        break;
      case 1:
        if (r) r.url = `${r.url}/${tag}`;
        break;
      case 2:
        if (r) r.docs = r.docs.replace(random.pick(["one", "two", "three", "four"])!, tag);
        break;
      case 3:
        if (r) r.settings = { ...r.settings, http: { ...(r.settings.http as object), timeoutMs: random.below(5000) } };
        break;
      case 4:
        if (r) r.folderId = random.pick(["", ...s.folders.map((x) => x.id)]) ?? "";
        break;
      case 5:
        if (f) {
          const inside = descendants(s.folders, f.id);
          f.parentId = random.pick(["", ...s.folders.filter((x) => !inside.has(x.id)).map((x) => x.id)]) ?? "";
        }
        break;
      case 6: {
        // A folder goes with everything inside it, so only when all of that may be touched.
        const gone = f ? descendants(s.folders, f.id) : new Set<string>();
        const inside = s.requests.filter((x) => gone.has(x.folderId));
        if (f && [...gone].every(mayTouch) && inside.every((x) => mayTouch(x.id))) {
          s.folders = s.folders.filter((x) => !gone.has(x.id));
          s.requests = s.requests.filter((x) => !gone.has(x.folderId));
        } else if (r) s.requests = s.requests.filter((x) => x !== r);
        break;
      }
      case 7:
        s.requests.push(request({ id: `new-${tag}-${edit}`, name: `New ${tag}`, folderId: random.pick(["", ...s.folders.map((x) => x.id)]) ?? "" }));
        break;
      case 8: {
        const env = random.pick(s.environments.filter((e) => mayTouch(e.id)));
        if (env) env.variables = [...env.variables.map((v) => (v.key === "HOST" ? { ...v, value: tag } : v)), { key: `K_${tag}_${edit}`, value: "v", secret: false }];
        break;
      }
    }
  }
  return s;
}

function assertSoundTree(merged: CollectionSnapshot, seed: number): void {
  const held = new Map(merged.folders.map((f) => [f.id, f]));
  for (const f of merged.folders) {
    const seen = new Set<string>();
    for (let id = f.parentId; id !== ""; id = held.get(id)!.parentId) {
      expect(held.has(id), `seed ${seed}: ${f.id} has lost parent ${id}`).toBe(true);
      expect(seen.has(id), `seed ${seed}: ${f.id} is in a cycle`).toBe(false);
      seen.add(id);
    }
  }
  for (const r of merged.requests) expect(r.folderId === "" || held.has(r.folderId), `seed ${seed}: ${r.id} in lost folder`).toBe(true);
}

const byIdOrder = (s: CollectionSnapshot) => ({
  ...s,
  folders: [...s.folders].sort((a, b) => (a.id < b.id ? -1 : 1)),
  requests: [...s.requests].sort((a, b) => (a.id < b.id ? -1 : 1)),
});

const seeds = Array.from({ length: 60 }, (_, index) => 1000 + index);

describe("merge properties over generated snapshots", () => {
  it("merge(b, b, t) gives t and merge(b, o, b) gives o", () => {
    for (const seed of seeds) {
      const random = generator(seed);
      const base = baseSnapshot(random);
      const other = edited(random, base, "x", () => true);
      const theirsOnly = merge(base, base, other);
      expect(theirsOnly.conflicts, `seed ${seed}`).toEqual([]);
      expect(byIdOrder(theirsOnly.merged), `seed ${seed}`).toEqual(byIdOrder(other));
      const oursOnly = merge(base, other, base);
      expect(oursOnly.conflicts, `seed ${seed}`).toEqual([]);
      expect(oursOnly.merged, `seed ${seed}`).toEqual(other);
      expect(oursOnly.changedLocally, `seed ${seed}`).toBe(false);
    }
  });

  it("disjoint edits give the same snapshot whichever side is ours", () => {
    for (const seed of seeds) {
      const random = generator(seed);
      const base = baseSnapshot(random);
      const odd = (id: string) => Number(id.replace(/\D/g, "")) % 2 === 1;
      const ours = edited(random, base, "o", odd);
      const theirs = edited(random, base, "t", (id) => !odd(id));
      const one = merge(base, ours, theirs);
      const other = merge(base, theirs, ours);
      expect([one.conflicts, other.conflicts], `seed ${seed}`).toEqual([[], []]);
      expect(changeList(one.merged, other.merged), `seed ${seed}`).toEqual([]);
      assertSoundTree(one.merged, seed);
    }
  });

  it("never leaves a cycle or a lost parent, whatever both sides did", () => {
    for (const seed of seeds) {
      const random = generator(seed);
      const base = baseSnapshot(random);
      const ours = edited(random, base, "o", () => true);
      const theirs = edited(random, base, "t", () => true);
      const first = merge(base, ours, theirs);
      assertSoundTree(first.merged, seed);
      // Every conflict answered with theirs, as a user might: still a sound tree, no conflicts left.
      const answered = merge(base, ours, theirs, Object.fromEntries(first.conflicts.map((c) => [c.key, "theirs" as const])));
      expect(answered.conflicts, `seed ${seed}`).toEqual([]);
      assertSoundTree(answered.merged, seed);
    }
  });
});
