// The fixed word lists that generated variables pick from, keyed by the variable (or the list's
// own name where several variables share it).

export const commonFileExtensions = ["png", "jpg", "wav", "mp4", "pdf"] as const;
export const countryCodes = ["PL", "DE", "AT", "KZ", "PT", "US"] as const;
export const domainSuffixes = ["com", "net", "org", "io", "biz"] as const;
export const fileExtensions = ["gdoc", "war", "book", "fsc", "cpio"] as const;
export const loremWords = ["est", "vel", "repellat", "nobis", "molestias", "consequuntur", "quod", "voluptatem"] as const;
export const buzzNouns = ["matrix", "bus", "bandwidth", "system", "interface"] as const;
export const adjectives = ["auxiliary", "multi-byte", "reliable", "adaptive", "secure"] as const;
export const products = ["Towels", "Pizza", "Pants", "Hat", "Keyboard"] as const;
export const productAdjectives = ["Unbranded", "Incredible", "Tasty", "Refined"] as const;
export const productMaterials = ["Steel", "Plastic", "Frozen", "Concrete", "Rubber"] as const;
export const verbs = ["parse", "quantify", "navigate", "generate", "validate"] as const;
export const nouns = ["withdrawal", "infrastructure", "quality", "platform", "gateway"] as const;
export const phraseStarts = ["You can", "We should", "Teams can"] as const;
export const directoryPaths = ["/usr/bin", "/root", "/usr/local/bin", "/var/tmp", "/opt/app"] as const;
export const exampleSuffixes = ["com", "net", "org"] as const;

/** The lists of the variables whose value is one pick. */
export const pickLists: Readonly<Record<string, readonly string[]>> = {
  $randomAbbreviation: ["API", "JSON", "SQL", "TLS", "RPC"],
  $randomBankAccountName: ["Checking Account", "Savings Account", "Auto Loan Account", "Home Loan Account"],
  $randomBs: ["adaptive leverage platform", "scalable growth channel", "reliable integration flow"],
  $randomBsAdjective: ["viral", "scalable", "24/7", "cross-platform"],
  $randomBsBuzz: ["repurpose", "harness", "transition", "aggregate"],
  $randomBsNoun: ["e-services", "markets", "interfaces", "schemas"],
  $randomCatchPhrase: ["Future-proofed heuristic open architecture", "Reactive zero defect orchestration", "Managed client-driven interface"],
  $randomCatchPhraseAdjective: ["Self-enabling", "Business-focused", "Down-sized"],
  $randomCatchPhraseDescriptor: ["bandwidth-monitored", "needs-based", "homogeneous"],
  $randomCatchPhraseNoun: ["secured line", "superstructure", "installation"],
  $randomCity: ["Warsaw", "Berlin", "Lisbon", "Prague", "Tallinn"],
  $randomColor: ["red", "fuchsia", "grey", "teal", "blue"],
  $randomCommonFileExt: commonFileExtensions,
  $randomCommonFileType: ["application", "audio", "image", "text", "video"],
  $randomCompanySuffix: ["Inc", "LLC", "Group", "Ltd"],
  $randomCountry: ["Poland", "Germany", "Austria", "Kazakhstan", "Portugal"],
  $randomCountryCode: countryCodes,
  $randomCurrencyCode: ["USD", "EUR", "PLN", "GBP", "JPY"],
  $randomCurrencyName: ["US Dollar", "Euro", "Polish Zloty", "Pound Sterling", "Yen"],
  $randomCurrencySymbol: ["$", "€", "zł", "£", "¥"],
  $randomDatabaseCollation: ["utf8_general_ci", "utf8mb4_unicode_ci", "cp1250_bin"],
  $randomDatabaseColumn: ["updatedAt", "token", "group", "user_id", "created_at"],
  $randomDatabaseEngine: ["InnoDB", "MyISAM", "Memory"],
  $randomDatabaseType: ["tinyint", "text", "varchar", "json", "uuid"],
  $randomDepartment: ["Tools", "Movies", "Electronics", "Games", "Books"],
  $randomDomainSuffix: domainSuffixes,
  $randomFileExt: fileExtensions,
  $randomFileType: ["model", "application", "video", "audio", "text"],
  $randomIngverb: ["synthesizing", "navigating", "backing up", "parsing"],
  $randomJobArea: ["Mobility", "Intranet", "Configuration", "Security"],
  $randomJobDescriptor: ["Forward", "Corporate", "Senior", "International"],
  $randomJobTitle: ["International Creative Liaison", "Senior Integration Developer", "Forward Security Manager"],
  $randomJobType: ["Supervisor", "Manager", "Coordinator", "Developer"],
  $randomLocale: ["en", "pl", "de", "fr", "es"],
  $randomLoremWord: loremWords,
  $randomMimeType: ["application/json", "text/plain", "image/png", "audio/wav"],
  $randomMonth: ["January", "February", "March", "April", "May", "June"],
  $randomNamePrefix: ["Dr.", "Ms.", "Mr.", "Mx."],
  $randomNameSuffix: ["I", "MD", "DDS", "PhD"],
  $randomNoun: buzzNouns,
  $randomAdjective: adjectives,
  $randomProduct: products,
  $randomProductAdjective: productAdjectives,
  $randomProductMaterial: productMaterials,
  $randomProtocol: ["http", "https"],
  $randomTransactionType: ["invoice", "payment", "deposit", "withdrawal"],
  $randomVerb: verbs,
  $randomWeekday: ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"],
  $randomWord: nouns,
};
