// Every sentence of request sharing: the context client's failures and the settings card.

export const noAgentText = 'No Quelvar agent runs on this computer. Start it in a terminal with "quelvar agent" (npm i -g @quelvar/cli), then try again.';
export const oldAgentText =
  'The agent on this computer cannot collect requests for AI tools. Update the Quelvar CLI (npm i -g @quelvar/cli) and restart "quelvar agent". Quelvar Desktop cannot do this yet.';
export const deniedText = "The request was denied in the Quelvar agent.";
export const expiredText = "The approval timed out. Try again and answer in the agent's terminal.";
export const notPairedText = "This app is no longer allowed in the Quelvar agent. Turn sharing off and on to approve it again.";

export function answeredText(status: number): string {
  return `The agent answered ${status}.`;
}

export const card = {
  title: "Share with AI (MCP)",
  description: "Let Claude or another MCP client build collections, tests and flows from the requests you send.",
  share: "Share requests I send with the Quelvar agent on this computer",
  includeBefore: "Include cookies and tokens (off: they are replaced with ",
  includeVariables: "{{variables}}",
  includeAfter: " before they leave this page)",
  looking: "Looking for the Quelvar agent…",
  approveBefore: "Approve code ",
  approveMiddle: " in the terminal running ",
  agentCommand: "quelvar agent",
  approveAfter: ".",
  onBefore: "On. Requests you send are kept by the agent in memory for an hour; nothing goes to the Quelvar server. Ask your AI to use ",
  onTool: "list_captured_requests",
  onAfter: ".",
  offBefore: "Off. Run ",
  offMiddle: " in a terminal on this computer, then add ",
  mcpCommand: "quelvar mcp",
  offAfter: " to your AI tool.",
};
