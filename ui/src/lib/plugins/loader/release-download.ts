// A plug-in's latest GitHub release and its files, downloaded as text.
import { httpFailure, type RegistrySettings } from './community-registry';

export interface GitHubReleaseAsset {
	name: string;
	browser_download_url: string;
	size: number;
	content_type?: string;
}

export interface GitHubRelease {
	tag_name: string;
	html_url: string;
	draft: boolean;
	prerelease: boolean;
	assets: GitHubReleaseAsset[];
	name?: string;
	body?: string;
	published_at?: string;
}

export interface PluginFiles {
	manifest: string;
	mainJs: string;
	stylesCss?: string;
	themeFiles?: { path: string; content: string }[];
	releaseFiles: { name: string; content: string }[];
}

const message = (err: unknown) => (err instanceof Error ? err.message : String(err));

export async function fetchLatestRelease(repo: string, settings: RegistrySettings, doFetch: typeof fetch = fetch): Promise<GitHubRelease> {
	try {
		const response = await doFetch(`${settings.apiBase}/repos/${repo}/releases/latest`, {
			headers: { Accept: 'application/vnd.github.v3+json' },
			credentials: 'omit'
		});
		if (!response.ok) throw httpFailure(response);
		return (await response.json()) as GitHubRelease;
	} catch (err) {
		throw new Error(`Failed to fetch plugin release: ${message(err)}`);
	}
}

async function download(asset: GitHubReleaseAsset, doFetch: typeof fetch): Promise<string> {
	try {
		const response = await doFetch(asset.browser_download_url, { credentials: 'omit' });
		if (!response.ok) throw httpFailure(response);
		return await response.text();
	} catch (err) {
		throw new Error(`Failed to download file: ${message(err)}`);
	}
}

const THEME = /^theme-([a-z0-9][a-z0-9-]*)\.(json|css)$/i;

export async function downloadPluginFiles(release: GitHubRelease, doFetch: typeof fetch = fetch): Promise<PluginFiles> {
	const assets = Array.isArray(release.assets) ? release.assets : [];
	const find = (name: string) => assets.find((a) => a.name === name);
	const manifestAsset = find('manifest.json');
	const mainAsset = find('main.js');
	if (!manifestAsset || !mainAsset) throw new Error('Stable plugin releases must attach exact manifest.json and main.js assets');
	const stylesAsset = find('styles.css');
	const pairs = new Map<string, { json?: GitHubReleaseAsset; css?: GitHubReleaseAsset }>();
	for (const asset of assets) {
		const m = THEME.exec(asset.name);
		if (!m) continue;
		const slug = m[1].toLowerCase();
		const pair = pairs.get(slug) ?? {};
		pair[m[2].toLowerCase() as 'json' | 'css'] = asset;
		pairs.set(slug, pair);
	}
	const complete = [...pairs].filter(([, p]) => p.json && p.css) as [string, { json: GitHubReleaseAsset; css: GitHubReleaseAsset }][];
	const [manifest, mainJs, stylesCss, themes] = await Promise.all([
		download(manifestAsset, doFetch),
		download(mainAsset, doFetch),
		stylesAsset ? download(stylesAsset, doFetch) : Promise.resolve(undefined),
		Promise.all(complete.map(async ([slug, p]) => ({ slug, json: await download(p.json, doFetch), css: await download(p.css, doFetch) })))
	]);
	const releaseFiles = [
		{ name: 'manifest.json', content: manifest },
		{ name: 'main.js', content: mainJs },
		...(stylesCss !== undefined ? [{ name: 'styles.css', content: stylesCss }] : []),
		...themes.flatMap((t) => [
			{ name: `theme-${t.slug}.json`, content: t.json },
			{ name: `theme-${t.slug}.css`, content: t.css }
		])
	];
	const themeFiles = themes.flatMap((t) => [
		{ path: `themes/${t.slug}/theme.json`, content: t.json },
		{ path: `themes/${t.slug}/theme.css`, content: t.css }
	]);
	return { manifest, mainJs, stylesCss, themeFiles: themeFiles.length ? themeFiles : undefined, releaseFiles };
}
