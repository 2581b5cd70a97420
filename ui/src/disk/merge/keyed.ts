// The keyed form of an environment, in which the merge and the change list compare it: variables
// as a mapping from key to its secret flag and value (a secret has none), plus their order.
import type { EnvironmentRecord, EnvironmentVariable } from "../format/records";
import { isMapping } from "../format/yamlText";
import { copyValue } from "../format/mask";
import { ownValue, setOwn } from "./equal";

export interface KeyedVariable {
  secret: boolean;
  /** Left out for a secret: files never carry its value, so it must not count as a change. */
  value?: string;
}

export interface KeyedEnvironment {
  id: string;
  name: string;
  isDefault: boolean;
  variables: Record<string, KeyedVariable>;
  variableOrder: string[];
  [other: string]: unknown;
}

export function keyedEnvironment(environment: EnvironmentRecord): KeyedEnvironment {
  const { variables, ...rest } = environment;
  const keyed: Record<string, KeyedVariable> = {};
  const order: string[] = [];
  for (const variable of Array.isArray(variables) ? variables : []) {
    if (!isMapping(variable) || typeof variable.key !== "string" || Object.hasOwn(keyed, variable.key)) continue;
    const secret = variable.secret === true;
    setOwn(keyed, variable.key, secret ? { secret } : { secret, value: typeof variable.value === "string" ? variable.value : "" });
    order.push(variable.key);
  }
  return { ...(copyValue(rest) as Omit<EnvironmentRecord, "variables">), variables: keyed, variableOrder: order };
}

/** Back to a record: variables in `variableOrder` (keys no longer there dropped), then the keys it lacks. */
export function environmentFromKeyed(keyed: KeyedEnvironment | Record<string, unknown>): EnvironmentRecord {
  const { variables, variableOrder, ...rest } = keyed;
  const held = isMapping(variables) ? variables : {};
  const order = Array.isArray(variableOrder) ? variableOrder.filter((key): key is string => typeof key === "string") : [];
  const keys = [...new Set([...order.filter((key) => Object.hasOwn(held, key)), ...Object.keys(held)])];
  const rebuilt: EnvironmentVariable[] = [];
  for (const key of keys) {
    const entry = ownValue(held, key);
    if (!isMapping(entry)) continue;
    rebuilt.push({ key, value: typeof entry.value === "string" ? entry.value : "", secret: entry.secret === true });
  }
  return { ...(rest as Omit<EnvironmentRecord, "variables">), variables: rebuilt };
}
