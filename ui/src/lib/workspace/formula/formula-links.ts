// Clicks on formula links: web and mail links open in the user's programs through the opener; quorex:
// links come from shared bundles and have no handler in this program, so their click does nothing.
import { invokePlugin } from '$lib/core/bridge';
import { formulaLinkOpensExternally, safeFormulaHref } from './formula-presentation.logic';

export type FormulaLinkOpener = (url: string) => Promise<unknown>;

let opener: FormulaLinkOpener = (url) => invokePlugin('opener', 'open_url', { url });

/** Tests replace the opener. */
export function setFormulaLinkOpener(next: FormulaLinkOpener): void {
	opener = next;
}

/** Opens an accepted http(s) or mailto link outside the program; anything else is left alone. */
export function openFormulaLink(href: string): void {
	const safe = safeFormulaHref(href);
	if (!safe || !formulaLinkOpensExternally(safe)) return;
	void opener(safe).catch((e: unknown) => console.error('Could not open the formula link', e));
}
