// Sample values of our own choosing for the generated variables that have no fixed list: names,
// streets, companies, domain words, avatars, browser user-agent prefixes and the image host.

export const firstNames = ["Anna", "Jonas", "Maria", "Tomasz", "Eva"] as const;
export const lastNames = ["Kowalska", "Schmidt", "Novak", "Silva", "Tamm"] as const;
export const streetNames = ["Harbour Street", "Linden Avenue", "Mill Lane", "Castle Road"] as const;
export const companyNames = ["Quelvar Labs", "Northwind Logistics", "Brightfield Analytics", "Oakridge Systems"] as const;
export const domainWords = ["quelvar", "example", "orbitline", "harborview", "latticeworks"] as const;
export const avatarImages = ["https://i.pravatar.cc/128?img=12", "https://i.pravatar.cc/128?img=47"] as const;
export const userAgents = [
  "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)",
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)",
  "Quelvar/1.0",
] as const;
/** The image placeholder service; image paths are "/seed/{category}-{n}/640/480". */
export const imageHost = "https://picsum.photos";
