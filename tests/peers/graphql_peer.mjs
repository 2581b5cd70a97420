// A GraphQL peer (loopback, port 0) on the interface's pinned graphql package: a small schema
// executed for real, its SDL as a file, and a log of what arrived. As a program it prints
// "PORT n" and serves until SIGTERM or until its standard input closes.
//   POST /graphql         the query executed against the schema
//   GET  /schema.graphql  the schema's SDL
//   POST /errors          200 with an errors list and no data
//   /__log                the recorded requests as JSON (not recorded itself)
//   POST /__reset         empties the log
import { runAsProgram, serveLoopback } from "./serve.mjs";

const graphqlModule = new URL("../../ui/node_modules/graphql/index.mjs", import.meta.url);
export const graphql = await import(graphqlModule.href);

export const sdl = `"""Marks a field whose answer may be cached."""
directive @cached(seconds: Int = 60) on FIELD_DEFINITION

enum Role {
  ADMIN
  MEMBER
}

type User {
  id: ID!
  name: String!
  role: Role
}

input RenameInput {
  id: ID!
  name: String!
}

type Query {
  user(id: ID!): User @cached
  users: [User!]!
}

type Mutation {
  rename(input: RenameInput!): User
}
`;

export const schema = graphql.buildSchema(sdl);
const users = [
  { id: "1", name: "Ada", role: "ADMIN" },
  { id: "2", name: "Bo", role: "MEMBER" },
];
const root = {
  user: ({ id }) => users.find((u) => u.id === id) ?? null,
  users: () => users,
  rename: ({ input }) => ({ ...users.find((u) => u.id === input.id), name: input.name }),
};

/** The numbers of types and directives the schema's own introspection gives. */
export function introspectionCounts() {
  const { data } = graphql.graphqlSync({ schema, source: graphql.getIntrospectionQuery() });
  return { types: data.__schema.types.length, directives: data.__schema.directives.length };
}

function json(res, status, value) {
  res.writeHead(status, { "content-type": "application/json" });
  res.end(JSON.stringify(value));
}

export async function startGraphqlPeer() {
  const log = [];
  const server = await serveLoopback(async (req, res, body) => {
    const path = new URL(req.url ?? "/", "http://peer").pathname;
    if (path === "/__log") return json(res, 200, log);
    if (path === "/__reset") return json(res, 200, log.splice(0).length);
    log.push({ method: req.method, path, headers: req.headers, body: body.toString("utf8") });
    if (path === "/schema.graphql" && req.method === "GET") {
      res.writeHead(200, { "content-type": "application/graphql" });
      return res.end(sdl);
    }
    if (path === "/errors") return json(res, 200, { errors: [{ message: "Introspection is disabled" }, { message: "Sign in first" }] });
    if (path !== "/graphql" || req.method !== "POST") return json(res, 404, { error: "not found" });
    let request;
    try {
      request = JSON.parse(body.toString("utf8"));
    } catch {
      return json(res, 400, { errors: [{ message: "The body is not JSON." }] });
    }
    const result = await graphql.graphql({
      schema,
      source: String(request.query ?? ""),
      rootValue: root,
      variableValues: request.variables,
      operationName: request.operationName,
    });
    json(res, 200, result);
  });
  return { ...server, log };
}

await runAsProgram(import.meta.url, startGraphqlPeer);
