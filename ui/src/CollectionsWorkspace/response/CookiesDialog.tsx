// The "Cookies" dialog of the open workspace: the jar's switch, a filter, values hidden until
// asked for, and clearing per cookie, per domain or all. It follows every change of any jar, and
// holds the workspace's shortcuts while it is open.
import { useEffect, useState, useSyncExternalStore } from "react";
import { cookieChangeCount, cookieJarEnabled, setCookieJarEnabled, subscribeCookieChanges, workspaceJar } from "../../requests/cookies";
import { Modal } from "../Modal";
import { holdShortcuts } from "../shortcuts";
import { cookieJarTexts } from "../strings";
import { expiresText, filterGroups, listing, shownValue } from "./jarView";

export function useCookieChanges(): number {
  return useSyncExternalStore(subscribeCookieChanges, cookieChangeCount);
}

export function CookiesDialog({ workspaceKey, onClose }: { workspaceKey: string; onClose(): void }) {
  useCookieChanges();
  useEffect(() => holdShortcuts(), []);
  const [filter, setFilter] = useState("");
  const [showValues, setShowValues] = useState(false);
  const enabled = cookieJarEnabled(workspaceKey);
  const jar = workspaceJar(workspaceKey);
  const all = listing(workspaceKey);
  const groups = filterGroups(all, filter);
  return (
    <Modal kicker={cookieJarTexts.kicker} title={cookieJarTexts.title} closeLabel={cookieJarTexts.close} className="collections-dialog cookies-dialog" onClose={onClose}>
      <label className="cookies-switch">
        <input type="checkbox" checked={enabled} onChange={(event) => setCookieJarEnabled(workspaceKey, event.target.checked)} />
        <span>
          <strong>{cookieJarTexts.switchLabel}</strong>
          <small>{cookieJarTexts.switchHint}</small>
        </span>
      </label>
      <div className="cookies-tools">
        <input type="search" aria-label={cookieJarTexts.filter} placeholder={cookieJarTexts.filter} value={filter} onChange={(event) => setFilter(event.target.value)} />
        <button type="button" onClick={() => setShowValues((shown) => !shown)}>
          {showValues ? cookieJarTexts.hideValues : cookieJarTexts.showValues}
        </button>
        <button type="button" disabled={all.length === 0} onClick={() => jar.clear()}>
          {cookieJarTexts.clearAll}
        </button>
      </div>
      {all.length === 0 && <p className="collections-empty">{cookieJarTexts.empty}</p>}
      {all.length > 0 && groups.length === 0 && <p className="collections-empty">{cookieJarTexts.noMatch}</p>}
      <div className="cookies-groups">
        {groups.map((group) => (
          <section key={group.domain} className="cookies-group" aria-label={group.domain}>
            <div className="cookies-group-head">
              <h3>{group.domain}</h3>
              <button type="button" onClick={() => jar.clearDomain(group.domain)}>
                {cookieJarTexts.clearDomain}
              </button>
            </div>
            <table className="cookies-table">
              <thead>
                <tr>
                  {cookieJarTexts.columns.map((column, index) => (
                    <th key={index} scope="col">
                      {column}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {group.cookies.map((cookie) => (
                  <tr key={`${cookie.name}\u0000${cookie.path}`}>
                    <td>
                      {cookie.name}
                      {cookie.secure && <span className="cookie-mark">{cookieJarTexts.secure}</span>}
                      {cookie.httpOnly && <span className="cookie-mark">{cookieJarTexts.httpOnly}</span>}
                    </td>
                    <td className="cookie-value">{shownValue(cookie, showValues)}</td>
                    <td>{cookie.path}</td>
                    <td>{expiresText(cookie)}</td>
                    <td>
                      <button type="button" className="icon" aria-label={cookieJarTexts.remove(cookie.name)} title={cookieJarTexts.remove(cookie.name)} onClick={() => jar.remove(cookie.name, cookie.domain, cookie.path)}>
                        ×
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </section>
        ))}
      </div>
    </Modal>
  );
}
