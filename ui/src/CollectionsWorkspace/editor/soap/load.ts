// Loading a SOAP service's operations: the WSDL address a request suggests, and the WSDL with its
// imports fetched through the road chooser.
import type { Sender } from "../../../requests/roads";
import { fetchText, getInput } from "../fetching";
import { soapTexts } from "../strings";
import { importWsdl, type WsdlImport } from "./wsdl";

export const wsdlAccept = "text/xml, application/xml, application/wsdl+xml, */*";

/** The request URL with "?wsdl" added ("&wsdl" after a query), unless it already has a wsdl parameter. */
export function defaultWsdlUrl(url: string): string {
  const text = url.trim();
  if (text === "") return "";
  const hash = text.indexOf("#");
  const beforeHash = hash < 0 ? text : text.slice(0, hash);
  const fragment = hash < 0 ? "" : text.slice(hash);
  const question = beforeHash.indexOf("?");
  if (question < 0) return `${beforeHash}?wsdl${fragment}`;
  const query = beforeHash.slice(question + 1);
  const names = query.split("&").map((piece) => piece.split("=")[0].trim().toLowerCase());
  if (names.includes("wsdl")) return text;
  return `${beforeHash}${query === "" ? "" : "&"}wsdl${fragment}`;
}

/** The operations of the WSDL at `url` (resolved already), its imports fetched the same way. */
export async function loadWsdl(url: string, send: Sender): Promise<WsdlImport> {
  if (url.trim() === "") throw new Error(soapTexts.enterUrl);
  const fetch = (address: string) => fetchText(getInput(address, wsdlAccept), send, 200);
  return importWsdl({ text: await fetch(url.trim()), url: url.trim() }, fetch);
}
