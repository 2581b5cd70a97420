// The stand-in's environment writes: groups, environments and their variables on the in-memory
// lists that the collection tree's list methods read (`state.environmentGroups`, `state.environments`).
import { randomUUID } from "node:crypto";
import { connect, protobuf } from "./deps.mjs";
import { messageSchema } from "./proto.mjs";
import { callerOf } from "./collections.mjs";

const { Code, ConnectError } = connect;
const schema = (name) => messageSchema(`movrane.quelvar.v1.${name}`);
const now = () => new Date().toISOString();

function notFound(what) {
  return new ConnectError(`${what} was not found.`, Code.NotFound);
}

/** The handlers with the environment writes put into QuelvarService. */
export function withEnvironmentHandlers(state, handlers) {
  const name = "movrane.quelvar.v1.QuelvarService";
  const signedIn = (context) => callerOf(state, context);
  const environmentAt = (id) => state.environments.findIndex((e) => e.id === id);

  return {
    ...handlers,
    [name]: {
      ...handlers[name],
      saveEnvironmentGroup(req, context) {
        signedIn(context);
        const incoming = req.group;
        if (!incoming || incoming.name.trim() === "") throw new ConnectError("An environment group needs a name.", Code.InvalidArgument);
        const at = state.environmentGroups.findIndex((g) => g.id === incoming.id);
        if (incoming.id !== "" && at < 0) throw notFound("The environment group");
        const stored = at >= 0 ? state.environmentGroups[at] : undefined;
        const group = protobuf.create(schema("EnvironmentGroup"), {
          ...incoming,
          id: stored?.id ?? randomUUID(),
          variableKeys: [...new Set(incoming.variableKeys)],
          createdAt: stored?.createdAt ?? now(),
          updatedAt: now(),
        });
        if (at >= 0) state.environmentGroups[at] = group;
        else state.environmentGroups.push(group);
        return { group };
      },
      saveEnvironment(req, context) {
        signedIn(context);
        const incoming = req.environment;
        if (!incoming || incoming.name.trim() === "") throw new ConnectError("An environment needs a name.", Code.InvalidArgument);
        const at = environmentAt(incoming.id);
        if (incoming.id !== "" && at < 0) throw notFound("The environment");
        const stored = at >= 0 ? state.environments[at] : undefined;
        const id = stored?.id ?? randomUUID();
        const environment = protobuf.create(schema("Environment"), {
          ...incoming,
          id,
          variables: incoming.variables.map((v) => ({ ...v, environmentId: id, updatedAt: now() })),
          createdAt: stored?.createdAt ?? now(),
          updatedAt: now(),
        });
        if (at >= 0) state.environments[at] = environment;
        else state.environments.push(environment);
        return { environment };
      },
      deleteEnvironment(req, context) {
        signedIn(context);
        const at = environmentAt(req.id);
        if (at < 0) throw notFound("The environment");
        state.environments.splice(at, 1);
        return {};
      },
      saveEnvironmentVariable(req, context) {
        signedIn(context);
        const incoming = req.variable;
        const at = environmentAt(incoming?.environmentId ?? "");
        if (!incoming || at < 0) throw notFound("The environment");
        if (incoming.key.trim() === "") throw new ConnectError("A variable needs a name.", Code.InvalidArgument);
        const stored = state.environments[at];
        const variable = protobuf.create(schema("EnvironmentVariable"), { ...incoming, updatedAt: now() });
        const others = stored.variables.filter((v) => v.key !== incoming.key);
        const kept = stored.variables.some((v) => v.key === incoming.key)
          ? stored.variables.map((v) => (v.key === incoming.key ? variable : v))
          : [...others, variable];
        state.environments[at] = protobuf.create(schema("Environment"), { ...stored, variables: kept, updatedAt: now() });
        return { variable };
      },
      deleteEnvironmentVariable(req, context) {
        signedIn(context);
        const at = environmentAt(req.environmentId);
        if (at < 0) throw notFound("The environment");
        const stored = state.environments[at];
        state.environments[at] = protobuf.create(schema("Environment"), { ...stored, variables: stored.variables.filter((v) => v.key !== req.key), updatedAt: now() });
        return {};
      },
    },
  };
}
