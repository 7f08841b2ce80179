// Where the Help tab reads documentation pages from: the documentation package, loaded on first use.
import type { HelpDocSetId } from './types';

/** The package's set id of each Help set. */
export const PACKAGE_SET_IDS: Record<HelpDocSetId, string> = { user: 'quorex', developer: 'quorex-developer' };

/** The Markdown of a page; fails with the package's message for a page it does not hold. */
export async function getDocMarkdownBody(pageSlug: string, docSetId: HelpDocSetId): Promise<string> {
	const { loadPage } = await import('@brenmoor/documentation');
	return (await loadPage(PACKAGE_SET_IDS[docSetId], pageSlug)).markdown;
}
