/*
 * sha256_block_ppc (state of 8 words, input, number of 64-byte blocks):
 * the SHA-256 compression for 32-bit big-endian PowerPC (SysV ABI).
 *
 * The working words a..h live in r24..r31 and are renamed from round to
 * round by the macro arguments, so nothing is moved; sixteen rounds bring
 * the names back to where they started. The message schedule is a ring of
 * 16 words on the stack. Input words are read with lwz at any alignment.
 */

#define STATE	3
#define INP	4
#define NUM	5
#define KTAB	6	/* constants of the current 16 rounds */
#define X	0	/* the message word of a round */
#define T0	8
#define T1	9
#define T2	10
#define T3	11
#define WS(i)	(16 + 4 * ((i) & 15))	/* schedule word i on the stack */
#define V(i)	(24 + (i))	/* working word number i */

#define FRAME	128
#define SAVE	80	/* r24..r31 */

/* One round. x holds W[i]; a..h are working word numbers. */
.macro ROUND p, a, b, c, d, e, f, g, h
	rotrwi	T0, V(\e), 6
	rotrwi	T1, V(\e), 11
	lwz	T2, 4*\p(KTAB)
	xor	T0, T0, T1
	rotrwi	T1, V(\e), 25
	add	V(\h), V(\h), X
	xor	T0, T0, T1		/* Sigma1(e) */
	xor	T1, V(\f), V(\g)
	add	V(\h), V(\h), T2
	and	T1, T1, V(\e)
	add	V(\h), V(\h), T0
	xor	T1, T1, V(\g)		/* Ch(e, f, g) */
	rotrwi	T0, V(\a), 2
	add	V(\h), V(\h), T1	/* h = T1 */
	rotrwi	T1, V(\a), 13
	add	V(\d), V(\d), V(\h)
	xor	T0, T0, T1
	rotrwi	T1, V(\a), 22
	xor	T0, T0, T1		/* Sigma0(a) */
	and	T2, V(\a), V(\b)
	or	T1, V(\a), V(\b)
	add	V(\h), V(\h), T0
	and	T1, T1, V(\c)
	or	T1, T1, T2		/* Maj(a, b, c) */
	add	V(\h), V(\h), T1	/* h = T1 + T2 */
.endm

/* Rounds 0..15 take their words from the input. */
.macro ROUND_00_15 p, a, b, c, d, e, f, g, h
	lwz	X, 4*\p(INP)
	stw	X, WS(\p)(1)
	ROUND	\p, \a, \b, \c, \d, \e, \f, \g, \h
.endm

/* Rounds 16..63: W[i] = sigma1(W[i-2]) + W[i-7] + sigma0(W[i-15]) + W[i-16]. */
.macro ROUND_16_63 p, a, b, c, d, e, f, g, h
	lwz	X, WS(\p + 1)(1)
	lwz	T1, WS(\p + 14)(1)
	lwz	T2, WS(\p)(1)
	rotrwi	T0, X, 7
	rotrwi	T3, X, 18
	srwi	X, X, 3
	xor	T0, T0, T3
	xor	T0, T0, X		/* sigma0 */
	lwz	X, WS(\p + 9)(1)
	add	T2, T2, T0
	rotrwi	T0, T1, 17
	rotrwi	T3, T1, 19
	srwi	T1, T1, 10
	xor	T0, T0, T3
	add	T2, T2, X
	xor	T0, T0, T1		/* sigma1 */
	add	X, T2, T0
	stw	X, WS(\p)(1)
	ROUND	\p, \a, \b, \c, \d, \e, \f, \g, \h
.endm

/* Sixteen rounds of one kind, the names turning by one each round. */
.macro SIXTEEN kind
	\kind	0, 0, 1, 2, 3, 4, 5, 6, 7
	\kind	1, 7, 0, 1, 2, 3, 4, 5, 6
	\kind	2, 6, 7, 0, 1, 2, 3, 4, 5
	\kind	3, 5, 6, 7, 0, 1, 2, 3, 4
	\kind	4, 4, 5, 6, 7, 0, 1, 2, 3
	\kind	5, 3, 4, 5, 6, 7, 0, 1, 2
	\kind	6, 2, 3, 4, 5, 6, 7, 0, 1
	\kind	7, 1, 2, 3, 4, 5, 6, 7, 0
	\kind	8, 0, 1, 2, 3, 4, 5, 6, 7
	\kind	9, 7, 0, 1, 2, 3, 4, 5, 6
	\kind	10, 6, 7, 0, 1, 2, 3, 4, 5
	\kind	11, 5, 6, 7, 0, 1, 2, 3, 4
	\kind	12, 4, 5, 6, 7, 0, 1, 2, 3
	\kind	13, 3, 4, 5, 6, 7, 0, 1, 2
	\kind	14, 2, 3, 4, 5, 6, 7, 0, 1
	\kind	15, 1, 2, 3, 4, 5, 6, 7, 0
.endm

	.text
	.align	4
	.globl	sha256_block_ppc
	.hidden	sha256_block_ppc
	.type	sha256_block_ppc, @function
sha256_block_ppc:
	cmpwi	NUM, 0
	beqlr
	stwu	1, -FRAME(1)
	mflr	0
	stw	0, FRAME+4(1)
	stmw	24, SAVE(1)
	lwz	V(0), 0(STATE)
	lwz	V(1), 4(STATE)
	lwz	V(2), 8(STATE)
	lwz	V(3), 12(STATE)
	lwz	V(4), 16(STATE)
	lwz	V(5), 20(STATE)
	lwz	V(6), 24(STATE)
	lwz	V(7), 28(STATE)

.Lblock:
	bcl	20, 31, .Lhere
.Lhere:
	mflr	KTAB
	addis	KTAB, KTAB, (.LK256 - .Lhere)@ha
	addi	KTAB, KTAB, (.LK256 - .Lhere)@l
	SIXTEEN	ROUND_00_15
	li	T0, 3
	mtctr	T0
.Lrounds:
	addi	KTAB, KTAB, 64
	SIXTEEN	ROUND_16_63
	bdnz	.Lrounds

	.irp	i, 0, 1, 2, 3, 4, 5, 6, 7
	lwz	T0, 4*\i(STATE)
	add	V(\i), V(\i), T0
	stw	V(\i), 4*\i(STATE)
	.endr
	addi	INP, INP, 64
	addic.	NUM, NUM, -1
	bne	.Lblock

	/* The schedule is derived from the message: leave none of it behind. */
	li	0, 0
	.irp	i, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	stw	0, WS(\i)(1)
	.endr
	lmw	24, SAVE(1)
	lwz	0, FRAME+4(1)
	mtlr	0
	addi	1, 1, FRAME
	blr

	.align	4
.LK256:
	.long	0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5
	.long	0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5
	.long	0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3
	.long	0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174
	.long	0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc
	.long	0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da
	.long	0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7
	.long	0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967
	.long	0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13
	.long	0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85
	.long	0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3
	.long	0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070
	.long	0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5
	.long	0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3
	.long	0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208
	.long	0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
	.size	sha256_block_ppc, . - sha256_block_ppc

	.section .note.GNU-stack, "", @progbits
