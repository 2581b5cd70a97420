// Every generated protocol file, for the checks that look at all of them at once.
import type { DescFile } from "@bufbuild/protobuf";

const modules = import.meta.glob<Record<string, unknown>>("../gen/**/*_pb.js", { eager: true });

export const protocolFiles: DescFile[] = Object.values(modules).flatMap((mod) =>
  Object.values(mod).filter((value): value is DescFile => (value as DescFile | undefined)?.kind === "file"),
);
