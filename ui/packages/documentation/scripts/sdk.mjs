// The plug-in SDK's type reference, read from its public entry with the TypeScript compiler:
// one page a declaration, with its signature, its members and their doc comments, and links to
// the other SDK declarations it uses.
import path from 'node:path';
import ts from 'typescript';

export const SDK_ENTRY = 'src/lib/plugins/sdk/index.ts';
/** The name developer pages import the SDK by. */
export const SDK_IMPORT_NAME = '@quorex/plugin-api';
export const SDK_SECTION = 'reference/sdk-type-reference';

/**
 * @typedef {object} SdkMember
 * @property {string} name
 * @property {boolean} optional
 * @property {string} type
 * @property {string} doc
 */
/**
 * @typedef {object} SdkDeclaration
 * @property {string} name
 * @property {'interface' | 'type' | 'function' | 'constant' | 'class'} kind
 * @property {string} doc
 * @property {string} signature
 * @property {SdkMember[]} members
 * @property {string[]} forms the members of a union type
 * @property {string[]} uses other SDK declarations it names
 */

/** Compiler options that resolve the interface's own import names. @param {string} uiRoot @returns {ts.CompilerOptions} */
export function sdkCompilerOptions(uiRoot) {
	return {
		target: ts.ScriptTarget.ES2022,
		module: ts.ModuleKind.ESNext,
		moduleResolution: ts.ModuleResolutionKind.Bundler,
		strict: true,
		skipLibCheck: true,
		noEmit: true,
		allowImportingTsExtensions: true,
		resolveJsonModule: true,
		lib: ['lib.es2022.d.ts', 'lib.dom.d.ts', 'lib.dom.iterable.d.ts'],
		types: [],
		baseUrl: uiRoot,
		paths: {
			[SDK_IMPORT_NAME]: [SDK_ENTRY],
			$lib: ['src/lib'],
			'$lib/*': ['src/lib/*'],
			'brenmoor-ui': ['packages/brenmoor-ui/src'],
			'brenmoor-ui/*': ['packages/brenmoor-ui/src/*'],
			scrivet: ['packages/scrivet/src'],
			'scrivet/*': ['packages/scrivet/src/*']
		}
	};
}

const KIND_PHRASE = { interface: 'an interface', type: 'a type', function: 'a function', constant: 'a constant', class: 'a class' };

const FORMAT = ts.TypeFormatFlags.NoTruncation | ts.TypeFormatFlags.UseSingleQuotesForStringLiteralType;

/** @param {ts.Symbol} symbol @param {ts.TypeChecker} checker */
const docOf = (symbol, checker) => ts.displayPartsToString(symbol.getDocumentationComment(checker)).replace(/\s+/g, ' ').trim();

/**
 * A member's type as its declaration writes it, else as the compiler states it (without the
 * `undefined` an optional member adds).
 * @param {ts.Symbol} property @param {ts.Node} at @param {boolean} optional @param {ts.TypeChecker} checker
 */
function memberType(property, at, optional, checker) {
	if ((ts.isPropertySignature(at) || ts.isPropertyDeclaration(at) || ts.isParameter(at)) && at.type) {
		return at.type.getText(at.getSourceFile()).replace(/\s+/g, ' ').replace(/; }/g, ' }');
	}
	let text = checker.typeToString(checker.getTypeOfSymbolAtLocation(property, at), at, FORMAT);
	if (optional && text.endsWith(' | undefined')) {
		text = text.slice(0, -' | undefined'.length);
		if (/^\(.*\)$/.test(text) && !/^\([^()]*\)\s*=>/.test(text)) text = text.slice(1, -1);
	}
	return text;
}

/**
 * Reads every export of the SDK entry.
 * @param {string} uiRoot
 * @returns {{ declarations: SdkDeclaration[], files: string[] }} the declarations by name, and the source files read
 */
export function readSdk(uiRoot) {
	const entry = path.join(uiRoot, SDK_ENTRY);
	const program = ts.createProgram({ rootNames: [entry], options: sdkCompilerOptions(uiRoot) });
	const checker = program.getTypeChecker();
	const source = program.getSourceFile(entry);
	const moduleSymbol = source && checker.getSymbolAtLocation(source);
	if (!moduleSymbol) throw new Error(`The plug-in SDK entry ${SDK_ENTRY} cannot be read`);
	const exports = checker.getExportsOfModule(moduleSymbol);
	/** @type {Map<ts.Symbol, string>} */
	const names = new Map();
	const resolve = (/** @type {ts.Symbol} */ symbol) => (symbol.flags & ts.SymbolFlags.Alias ? checker.getAliasedSymbol(symbol) : symbol);
	for (const symbol of exports) names.set(resolve(symbol), symbol.name);
	const printer = ts.createPrinter({ removeComments: true });

	/** @type {SdkDeclaration[]} */
	const declarations = [];
	for (const symbol of exports) {
		const target = resolve(symbol);
		const declaration = target.declarations?.[0];
		if (!declaration) continue;
		const file = declaration.getSourceFile();
		const print = (/** @type {ts.Node} */ node) => printer.printNode(ts.EmitHint.Unspecified, node, file);
		/** @type {SdkDeclaration['kind']} */
		let kind;
		let signature;
		/** @type {ts.Type | undefined} */
		let shape;
		if (ts.isInterfaceDeclaration(declaration)) {
			kind = 'interface';
			signature = print(ts.factory.updateInterfaceDeclaration(declaration, undefined, declaration.name, declaration.typeParameters, declaration.heritageClauses, declaration.members));
			shape = checker.getDeclaredTypeOfSymbol(target);
		} else if (ts.isTypeAliasDeclaration(declaration)) {
			kind = 'type';
			signature = print(ts.factory.updateTypeAliasDeclaration(declaration, undefined, declaration.name, declaration.typeParameters, declaration.type));
			shape = checker.getDeclaredTypeOfSymbol(target);
		} else if (ts.isFunctionDeclaration(declaration)) {
			kind = 'function';
			const signatureOf = checker.getSignatureFromDeclaration(declaration);
			const returns = declaration.type ?? (signatureOf && checker.typeToTypeNode(checker.getReturnTypeOfSignature(signatureOf), declaration, ts.NodeBuilderFlags.NoTruncation));
			signature = print(
				ts.factory.updateFunctionDeclaration(declaration, undefined, declaration.asteriskToken, declaration.name, declaration.typeParameters, declaration.parameters, returns, undefined)
			).replace(/;$/, '');
		} else if (ts.isVariableDeclaration(declaration)) {
			kind = 'constant';
			const type = declaration.type ? declaration.type.getText(file) : checker.typeToString(checker.getTypeOfSymbolAtLocation(target, declaration), declaration, FORMAT);
			signature = `const ${symbol.name}: ${type}`;
		} else if (ts.isClassDeclaration(declaration)) {
			kind = 'class';
			const heritage = declaration.heritageClauses?.map((clause) => clause.getText(file)).join(' ');
			const fields = declaration.members
				.filter((member) => ts.isPropertyDeclaration(member) || ts.isConstructorDeclaration(member) || ts.isParameter(member))
				.map((member) => {
					if (ts.isConstructorDeclaration(member)) return `\tconstructor(${member.parameters.map((p) => p.getText(file).replace(/^(readonly|public|private)\s+/, '')).join(', ')});`;
					return `\t${print(ts.factory.updatePropertyDeclaration(/** @type {ts.PropertyDeclaration} */ (member), /** @type {ts.PropertyDeclaration} */ (member).modifiers?.filter((m) => m.kind === ts.SyntaxKind.ReadonlyKeyword), /** @type {ts.PropertyDeclaration} */ (member).name, /** @type {ts.PropertyDeclaration} */ (member).questionToken, /** @type {ts.PropertyDeclaration} */ (member).type, undefined))}`;
				});
			signature = `class ${symbol.name}${heritage ? ` ${heritage}` : ''} {\n${fields.join('\n')}\n}`;
			shape = checker.getDeclaredTypeOfSymbol(target);
		} else {
			continue;
		}

		/** @type {SdkMember[]} */
		const members = [];
		/** @type {string[]} */
		const forms = [];
		if (shape) {
			if (shape.isUnion() && !(shape.flags & ts.TypeFlags.Boolean)) {
				for (const form of shape.types) forms.push(checker.typeToString(form, declaration, FORMAT));
			} else if (shape.flags & ts.TypeFlags.Object || shape.isIntersection()) {
				for (const property of checker.getPropertiesOfType(shape)) {
					const propertyDeclaration = property.declarations?.[0];
					if (kind === 'class' && propertyDeclaration && !ts.isPropertyDeclaration(propertyDeclaration) && !ts.isParameter(propertyDeclaration)) continue;
					if (kind === 'class' && propertyDeclaration && propertyDeclaration.getSourceFile().isDeclarationFile) continue;
					const optional = (property.flags & ts.SymbolFlags.Optional) !== 0;
					members.push({
						name: property.name,
						optional,
						type: memberType(property, propertyDeclaration ?? declaration, optional, checker),
						doc: docOf(property, checker)
					});
				}
				for (const info of checker.getIndexInfosOfType(shape)) {
					members.push({ name: `[key: ${checker.typeToString(info.keyType)}]`, optional: false, type: checker.typeToString(info.type, declaration, FORMAT), doc: '' });
				}
			}
		}

		/** @type {Set<string>} */
		const uses = new Set();
		const visit = (/** @type {ts.Node} */ node) => {
			if (ts.isIdentifier(node)) {
				const found = checker.getSymbolAtLocation(node);
				const name = found && names.get(resolve(found));
				if (name && name !== symbol.name) uses.add(name);
			}
			ts.forEachChild(node, visit);
		};
		if (kind === 'constant' && ts.isVariableDeclaration(declaration)) {
			if (declaration.type) visit(declaration.type);
		} else if (kind === 'function' && ts.isFunctionDeclaration(declaration)) {
			for (const parameter of declaration.parameters) visit(parameter);
			if (declaration.type) visit(declaration.type);
			declaration.typeParameters?.forEach(visit);
		} else {
			visit(declaration);
		}
		declarations.push({ name: symbol.name, kind, doc: docOf(target, checker), signature, members, forms, uses: [...uses].sort(compareNames) });
	}
	declarations.sort((a, b) => compareNames(a.name, b.name));
	const files = program
		.getSourceFiles()
		.map((file) => file.fileName)
		.filter((file) => !file.includes('/node_modules/'));
	return { declarations, files };
}

/** Alphabetical, ignoring case. @param {string} a @param {string} b */
export function compareNames(a, b) {
	const x = a.toLowerCase();
	const y = b.toLowerCase();
	return x < y ? -1 : x > y ? 1 : a < b ? -1 : a > b ? 1 : 0;
}

/** Inline code that holds any text. @param {string} text */
export function code(text) {
	const flat = text.replace(/\s*\n\s*/g, ' ');
	const longest = Math.max(0, ...[...flat.matchAll(/`+/g)].map((m) => m[0].length));
	const fence = '`'.repeat(longest + 1);
	const pad = flat.startsWith('`') || flat.endsWith('`') ? ' ' : '';
	return `${fence}${pad}${flat}${pad}${fence}`;
}

/** @param {SdkDeclaration} declaration */
export function sdkDescription(declaration) {
	const parts = declaration.kind === 'function' ? 'its signature and the types it uses' : declaration.kind === 'constant' ? 'its type and the types it uses' : 'its declaration, members and related types';
	return `Reference for ${declaration.name}, ${KIND_PHRASE[declaration.kind]} of the Quorex plugin SDK: ${parts}.`;
}

/** The first sentence of a doc comment, or the declaration's kind. @param {SdkDeclaration} declaration */
export function sdkSummary(declaration) {
	const sentence = /^(.*?[.!?])(\s|$)/.exec(declaration.doc)?.[1] ?? declaration.doc;
	const kind = KIND_PHRASE[declaration.kind].replace(/^an? /, '');
	const text = sentence ? `${kind[0].toUpperCase()}${kind.slice(1)}: ${sentence}` : `${kind[0].toUpperCase()}${kind.slice(1)} of the plugin SDK.`;
	return text.replace(/[<>&"]/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;' })[/** @type {'<'} */ (c)]);
}

/**
 * The page of one declaration, front matter included.
 * @param {SdkDeclaration} declaration
 * @param {number} order
 */
export function sdkPage(declaration, order) {
	const lines = [
		'---',
		`title: ${JSON.stringify(declaration.name)}`,
		`description: ${JSON.stringify(sdkDescription(declaration))}`,
		`order: ${order}`,
		'aliases:',
		`  - ${JSON.stringify(`references/${declaration.name}`)}`,
		'aiDisclosure: true',
		'---',
		'',
		`# ${declaration.name}`,
		'',
		declaration.doc || `${KIND_PHRASE[declaration.kind][0].toUpperCase()}${KIND_PHRASE[declaration.kind].slice(1)} of the plugin SDK, imported from ${code(SDK_IMPORT_NAME)}.`,
		'',
		'## Declaration',
		'',
		'```ts',
		declaration.signature.replace(/ {4}/g, '\t'),
		'```',
		''
	];
	if (declaration.members.length > 0) {
		lines.push('## Members', '');
		for (const member of declaration.members) {
			const head = `${code(member.name)}${member.optional ? ' (optional)' : ''}: ${code(member.type)}`;
			lines.push(`- ${head}${member.doc ? `. ${member.doc}` : ''}`);
		}
		lines.push('');
	}
	if (declaration.forms.length > 0) {
		lines.push('## Forms', '');
		for (const form of declaration.forms) lines.push(`- ${code(form)}`);
		lines.push('');
	}
	if (declaration.uses.length > 0) {
		lines.push('## Related types', '');
		for (const name of declaration.uses) lines.push(`- [${name}](./${name}.md)`);
		lines.push('');
	}
	return lines.join('\n');
}

/** The link cards of every SDK page, for the section's index page. @param {SdkDeclaration[]} declarations */
export function sdkIndexCards(declarations) {
	return [
		'<div class="help-cards">',
		...declarations.map((d) => `<a class="help-card" href="./${d.name}.md"><strong>${d.name}</strong><span>${sdkSummary(d)}</span></a>`),
		'</div>'
	].join('\n');
}
