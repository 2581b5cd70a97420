// SOAP request settings: the envelope version, the action, the WSDL and its operation, with their
// defaults and their reader (present only when stored).
import { isObject } from "../json-values";
import { readShape } from "./shape";

export interface SoapSettings {
  version: "1.1" | "1.2";
  action: string;
  wsdlUrl: string;
  operation: string;
}

export function defaultSoapSettings(): SoapSettings {
  return { version: "1.1", action: "", wsdlUrl: "", operation: "" };
}

export function readSoapSettings(stored: unknown): SoapSettings | undefined {
  if (!isObject(stored)) return undefined;
  const soap = readShape(defaultSoapSettings(), stored);
  if (soap.version !== "1.1" && soap.version !== "1.2") soap.version = "1.1";
  return soap;
}
