// The part of Postman's SDK that the importer tests use to write real collection files.
declare module "postman-collection" {
  export class Collection {
    constructor(definition?: object);
    toJSON(): Record<string, unknown>;
  }
  const postman: { Collection: typeof Collection };
  export default postman;
}
