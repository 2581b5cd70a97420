// Plugs the response history, the cookie view, the HAR export and the example responses into the
// workspace: loaded once with the Collections view.
import { installResponseHistory } from "./history";

installResponseHistory();
