// Structurizr DSL (C4): clients as people, outside APIs as external systems, the rest as containers
// of one software system named after the map, with a container view laid out left to right.
import { fullCloudName } from "../catalogue";
import { nodeTypes, protocols, type ServiceMap } from "../model";
import { identifierForm, quoteText } from "../naming";
import { structurizrText } from "../strings";

const identifier = (text: string) => identifierForm(text).toLowerCase();

export function exportStructurizr(map: ServiceMap): string {
  const system = `${identifier(map.name)}_system`;
  const lines = [`workspace ${quoteText(map.name)} ${quoteText(map.description ?? structurizrText.defaultDescription)} {`, "  model {"];
  for (const node of map.nodes.filter((entry) => entry.type === "client")) {
    lines.push(`    ${identifier(node.id)} = person ${quoteText(node.label)} ${quoteText(node.description ?? "")}`);
  }
  for (const node of map.nodes.filter((entry) => entry.type === "external")) {
    lines.push(`    ${identifier(node.id)} = softwareSystem ${quoteText(node.label)} ${quoteText(node.description ?? "")} {`);
    lines.push(`      tags ${quoteText("External")}`);
    lines.push("    }");
  }
  lines.push(`    ${system} = softwareSystem ${quoteText(map.name)} {`);
  for (const node of map.nodes.filter((entry) => entry.type !== "client" && entry.type !== "external")) {
    const typeLabel = nodeTypes[node.type].label;
    const cloud = fullCloudName(node);
    const technology = cloud === "" ? typeLabel : cloud;
    lines.push(`      ${identifier(node.id)} = container ${quoteText(node.label)} ${quoteText(node.description ?? "")} ${quoteText(technology)} {`);
    lines.push(`        tags ${quoteText(typeLabel)}${cloud === "" ? "" : ` ${quoteText(cloud)}`}`);
    lines.push("      }");
  }
  lines.push("    }");
  for (const edge of map.edges) {
    lines.push(
      `    ${identifier(edge.from)} -> ${identifier(edge.to)} ${quoteText(edge.label ?? structurizrText.defaultRelationship)} ${quoteText(protocols[edge.protocol])}`,
    );
  }
  lines.push(
    "  }",
    "  views {",
    `    container ${system} {`,
    "      include *",
    "      autolayout lr",
    "    }",
    "    styles {",
    `      element ${quoteText("Database")} {`,
    "        shape cylinder",
    "      }",
    `      element ${quoteText("Queue / topic")} {`,
    "        shape pipe",
    "      }",
    `      element ${quoteText("Person")} {`,
    "        shape person",
    "      }",
    `      element ${quoteText("External")} {`,
    "        background #999999",
    "      }",
    "    }",
    "  }",
    "}",
  );
  return `${lines.join("\n")}\n`;
}
