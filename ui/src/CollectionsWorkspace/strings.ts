// The Collections module's own texts: the route problems and the request redirect.
export const texts = {
  openingRequest: "Opening request...",
  problems: {
    noAccessLabel: "No access",
    notFoundLabel: "Not found",
    action: "Open my collections",
    "no-access": {
      title: "You do not have access to this workspace",
      description:
        "This workspace does not exist, or you are not a member of it. Ask its owner to invite you, or switch to another workspace.",
    },
    "request-not-found": {
      title: "Request not found",
      description: "The request may have been deleted, or it is in a workspace you cannot open.",
    },
    "page-not-found": {
      title: "Page not found",
      description: "There is nothing at this address. Check the link, or open your collections.",
    },
  },
} as const;
