// The workspace's client of the product's diagrams service, over the page's one transport.
import { DiagramsService } from "../gen/movrane/diagrams/v1/diagrams_pb.js";
import { serviceClient } from "../server/coreClients";

export const diagramsClient = () => serviceClient(DiagramsService);
