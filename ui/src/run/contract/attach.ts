// Attaching a contract from a file the user picks: a JSON or YAML document read as text and
// made into a contract with the file's name as its source.
import { parseStructuredText } from "../../support/structuredText";
import { makeContract, type MadeContract } from "./make";
import { contractTexts } from "./strings";

export interface ContractFile {
  name: string;
  type: string;
  text(): Promise<string>;
}

const mediaTypes = /^(application|text)\/(json|yaml|x-yaml|yml|vnd\.oai\.openapi(\+json|\+yaml)?|[\w.+-]*\+(json|yaml))$/i;

export function isContractFile(file: Pick<ContractFile, "name" | "type">): boolean {
  return /\.(json|ya?ml)$/i.test(file.name) || mediaTypes.test(file.type.split(";")[0].trim());
}

export async function attachContractFile(file: ContractFile, now: Date | number = Date.now()): Promise<MadeContract> {
  if (!isContractFile(file)) return { error: contractTexts.wrongFile(file.name) };
  let text: string;
  try {
    text = await file.text();
  } catch (error) {
    return { error: contractTexts.unreadable(file.name, error instanceof Error ? error.message : String(error)) };
  }
  const read = parseStructuredText(text.replace(/^\uFEFF/, "").trim());
  if (!read.ok) return { error: contractTexts.unreadable(file.name, read.reason) };
  return makeContract(read.value, file.name, now);
}
