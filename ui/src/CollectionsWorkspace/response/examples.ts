// The example responses of a stored request: their query, how each is shown (tone, the cut
// body), and the three writes (save a response, make one the default, delete one).
import { type QueryClient, useQuery } from "@tanstack/react-query";
import { create } from "@bufbuild/protobuf";
import { RequestExampleSchema, type RequestExample } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { type ResponseLike, exampleFromResponse, maxExampleNameLength, saveExamples } from "../../requests/model";
import { quelvarClient } from "../../server/clients";
import { exampleTexts } from "../strings";

export const exampleBodyPreview = 4_000;

export const examplesKey = (requestId: string) => ["quelvar", "request-examples", requestId] as const;

export function useRequestExamples(requestId: string) {
  return useQuery({
    queryKey: examplesKey(requestId),
    queryFn: async () => (await quelvarClient().listRequestExamples({ requestId })).examples,
  });
}

export type ExampleTone = "ok" | "redirect" | "error";

export function exampleTone(statusCode: number): ExampleTone {
  if (statusCode < 300) return "ok";
  if (statusCode < 400) return "redirect";
  return "error";
}

/** The body as the list shows it: cut at 4,000 characters with what was left out. */
export function exampleBodyText(body: string): string {
  if (body === "") return exampleTexts.emptyBody;
  const chars = [...body];
  if (chars.length <= exampleBodyPreview) return body;
  return `${chars.slice(0, exampleBodyPreview).join("")}\n${exampleTexts.moreCharacters(chars.length - exampleBodyPreview)}`;
}

export function exampleNameProblem(name: string): string | null {
  return name.trim().length > maxExampleNameLength ? exampleTexts.nameTooLong(maxExampleNameLength) : null;
}

/** What the name field suggests: the name an empty field saves under. */
export function exampleNamePlaceholder(response: Pick<ResponseLike, "status" | "statusCode">): string {
  return exampleFromResponse({ ...response, headers: [], body: "" }).name;
}

export async function saveResponseAsExample(queries: QueryClient, requestId: string, response: ResponseLike, name: string): Promise<RequestExample[]> {
  const saved = await saveExamples(quelvarClient(), requestId, [exampleFromResponse(response, name)]);
  await queries.invalidateQueries({ queryKey: examplesKey(requestId) });
  return saved;
}

export async function makeDefaultExample(queries: QueryClient, example: RequestExample): Promise<void> {
  await quelvarClient().saveRequestExample({ example: create(RequestExampleSchema, { ...example, isDefault: true }) });
  await queries.invalidateQueries({ queryKey: examplesKey(example.requestId) });
}

export async function deleteExample(queries: QueryClient, example: RequestExample): Promise<void> {
  await quelvarClient().deleteRequestExample({ id: example.id });
  await queries.invalidateQueries({ queryKey: examplesKey(example.requestId) });
}
