#!/usr/bin/env python3
"""Writes step_kernels.h: the division steps of each stretch of inv3.cpp as
one inline-asm loop with its registers allocated by hand.

Run from this directory: python3 emit_step_kernels.py > step_kernels.h

The arithmetic is that of inv3.cpp's divstep (same formulas, same layout,
same renaming of vectors within a group); only the registers and the order
change.  The compiler's version keeps about two dozen vectors in flight and
spills and reloads them through extra moves; here the g and r planes (read
three times and written once a step) stay in registers, as many f and v
planes as fit join them, and the rest are memory operands of the operations
that read them, with one store each a step.

Register plan (16 ymm):
  T1, T2  temporaries of a coefficient pair
  MNZ     g[0] != 0 as a mask, which is m != 0
  NSW     the complement of the exchange mask
  G0S     g[0] == -1, which is m == -1 with f and v scaled by f[0]
  the rest: state planes.

Every stretch gets a kernel; inv3.cpp's kStretchUsesKernel says which ones
it runs (the others keep the compiled steps, where those are quicker).

Constant time: no branch but the loop count, every address fixed.
"""

import math
import sys

STRETCHES = [(255, 3, 1), (252, 3, 2), (507, 3, 3), (252, 2, 3), (255, 1, 3)]

# Offsets into the constant table passed as %[k] (four 64-bit lanes each).
K_ONE, K_ALL_ONES, K_WRAP_UP, K_WRAP_DOWN = 0, 32, 64, 96


class Kernel:
    def __init__(self, fw, vw):
        self.fw, self.vw = fw, vw
        self.lines = []
        # Byte offsets of State<fw, vw>'s members (checked in inv3.cpp).
        self.off = {}
        for b in range(fw):
            self.off[('f', 'nz', b)] = 32 * b
            self.off[('f', 'sign', b)] = 32 * (fw + b)
            self.off[('g', 'nz', b)] = 64 * fw + 32 * b
            self.off[('g', 'sign', b)] = 64 * fw + 32 * (fw + b)
        for b in range(vw):
            self.off[('v', 'nz', b)] = 128 * fw + 32 * b
            self.off[('v', 'sign', b)] = 128 * fw + 32 * (vw + b)
            self.off[('r', 'nz', b)] = 128 * fw + 64 * vw + 32 * b
            self.off[('r', 'sign', b)] = 128 * fw + 64 * vw + 32 * (vw + b)
        base = 128 * (fw + vw)
        self.off_g0_nz, self.off_g0_sign = base + 32, base + 64

        a_side = [(p, plane, b) for p, w in (('g', fw), ('r', vw)) for b in range(w) for plane in ('nz', 'sign')]
        a_side.sort(key=lambda name: name[0] == 'r' and name[1] == 'sign')  # r's signs last
        # v first among the rest: its wrapped vector is rewritten in place.
        b_side = [(p, plane, b) for p, w in (('v', vw), ('f', fw)) for b in range(w) for plane in ('nz', 'sign')]
        free = list(range(11))
        self.G0S = '%%ymm11'
        # With one vector of g the next decision is ready right after g's
        # pair; it goes to two registers of its own, so that the chain of
        # decisions does not wait behind the v and r pairs.
        self.early = fw == 1
        if self.early:
            self.NEXT = ('%%ymm{}'.format(free.pop()), '%%ymm{}'.format(free.pop()))
        # At the widest stretch one sign plane of r does not fit: it is read
        # as a memory operand and stored once a step (g's planes stay, the
        # decisions read them).
        assert all(name[0] == 'r' and name[1] == 'sign' for name in a_side[len(free):])
        self.reg = {}
        for name in a_side[:len(free)] + b_side:
            if len(self.reg) < len(free):
                self.reg[name] = '%%ymm{}'.format(free[len(self.reg)])
        self.T1, self.T2, self.MNZ, self.NSW = '%%ymm14', '%%ymm15', '%%ymm13', '%%ymm12'

    def mem(self, offset):
        return '{}(%[s])'.format(offset)

    def loc(self, name):
        return self.reg.get(name) or self.mem(self.off[name])

    def k(self, offset):
        return '{}(%[k])'.format(offset)

    def op(self, text):
        self.lines.append(text)

    @staticmethod
    def xmm(ymm):
        return ymm.replace('ymm', 'xmm')

    # a <- a - m*b and b <- (exchange ? m*a : b) on one vector of both
    # planes, for f and v kept scaled by f[0] (see inv3.cpp), so that m is
    # g[0] itself: m_nz = MNZ, m_neg = G0S.  With u = a.sign ^ m_neg,
    # c = b.nz & m_nz and flip = ~(u ^ a.nz ^ b.sign) & c:
    # a.sign <- a.sign ^ flip, a.nz <- flip | (c ^ a.nz) (which is
    # c ^ (a.nz & ~flip), flip being set only where c is), and the new
    # b.sign, m*a's sign, is u.
    def pair(self, a_nz, a_sign, b_nz, b_sign):
        A, S, B, T = self.loc(a_nz), self.loc(a_sign), self.loc(b_nz), self.loc(b_sign)
        assert a_nz in self.reg
        T1, T2, op = self.T1, self.T2, self.op
        # m_neg enters late (t = (a.nz ^ b.sign) ^ u): one operation of
        # the chain from one step's g[0] to the next.
        op('vpxor {}, {}, {}'.format(T, A, T1))
        op('vpxor {}, {}, {}'.format(S, self.G0S, T2))  # u
        op('vpxor {}, {}, {}'.format(T2, T1, T1))  # t
        if b_sign in self.reg:
            op('vpblendvb {}, {}, {}, {}'.format(self.NSW, T, T2, T))
        else:
            op('vpblendvb {}, {}, {}, {}'.format(self.NSW, T, T2, T2))
            op('vmovdqa {}, {}'.format(T2, T))
        op('vpand {}, {}, {}'.format(B, self.MNZ, T2))  # c
        op('vpandn {}, {}, {}'.format(T2, T1, T1))  # flip
        op('vpxor {}, {}, {}'.format(A, T2, T2))  # c ^ a.nz
        if b_nz in self.reg:
            op('vpblendvb {}, {}, {}, {}'.format(self.NSW, B, A, B))
        else:
            op('vpblendvb {}, {}, {}, {}'.format(self.NSW, B, A, A))
            op('vmovdqa {}, {}'.format(A, B))
        op('vpor {}, {}, {}'.format(T2, T1, A))
        if a_sign in self.reg:
            op('vpxor {}, {}, {}'.format(T1, S, S))
        else:
            op('vpxor {}, {}, {}'.format(S, T1, T2))
            op('vmovdqa {}, {}'.format(T2, S))

    # The start of a step from MNZ = (g[0] != 0): the exchange and delta.
    # delta stays in a general register; its sign reaches the vectors off
    # the chain of decisions, which then waits for two operations only.
    def prelude(self):
        op, T1 = self.op, self.T1
        op('movq %[md], %[a]')
        op('sarq $63, %[a]')  # delta > 0 exactly when -delta is negative: its sign spread
        op('vmovq %[a], {}'.format(self.xmm(T1)))
        op('vmovq {}, %[b]'.format(self.xmm(self.MNZ)))
        op('andq %[a], %[b]')  # the exchange as a word (g[0] != 0 is the same in every lane)
        # -delta <- (exchange ? delta : -delta) - 1 = (x ^ w) + ~w.
        op('xorq %[b], %[md]')
        op('notq %[b]')
        op('addq %[b], %[md]')
        op('vpbroadcastq {}, {}'.format(self.xmm(T1), T1))
        op('vpand {}, {}, {}'.format(self.MNZ, T1, T1))  # the exchange
        op('vpandn {}, {}, {}'.format(self.k(K_ALL_ONES), T1, self.NSW))

    # x*v on the vector that wraps: lanes up one place, the old lane 3 one
    # bit up.
    def wrap_up(self, name):
        op, T1 = self.op, self.T1
        if name in self.reg:
            R = self.reg[name]
            op('vpermq $0x93, {}, {}'.format(R, R))
            op('vpsllvq {}, {}, {}'.format(self.k(K_WRAP_UP), R, R))
        else:
            M = self.mem(self.off[name])
            op('vpermq $0x93, {}, {}'.format(M, T1))
            op('vpsllvq {}, {}, {}'.format(self.k(K_WRAP_UP), T1, T1))
            op('vmovdqa {}, {}'.format(T1, M))

    # g/x on the vector that wraps: lanes down one place, the old lane 0 one bit down.
    def wrap_down(self, name):
        R = self.reg[name]
        self.op('vpermq $0x39, {}, {}'.format(R, R))
        self.op('vpsrlvq {}, {}, {}'.format(self.k(K_WRAP_DOWN), R, R))

    # Bit 0 of lane 0 as a mask in every lane: lane 0 broadcast (the one
    # shuffle), bit 0 kept, compared with 1.
    def lane0_mask(self, src, dst):
        self.op('vpbroadcastq {}, {}'.format(self.xmm(src), dst))
        self.op('vpand {}, {}, {}'.format(self.k(K_ONE), dst, dst))
        self.op('vpcmpeqq {}, {}, {}'.format(self.k(K_ONE), dst, dst))

    def step(self, phase):
        fw, vw = self.fw, self.vw
        self.op('# step {} of the group'.format(phase))
        self.prelude()
        self.wrap_up(('v', 'nz', (vw - 1 - phase) % vw))
        self.wrap_up(('v', 'sign', (vw - 1 - phase) % vw))
        if self.early:
            # The next g[0] is coefficient 1 of the one vector, at lane 1
            # before the division, whose lane rotation is slow.
            self.fg_pairs(phase)
            for plane, dst in zip(('nz', 'sign'), self.NEXT):
                R = self.reg[('g', plane, 0)]
                self.op('vpunpckhqdq {}, {}, {}'.format(R, R, self.T1))
                self.lane0_mask(self.T1, dst)
            self.wrap_down(('g', 'nz', 0))
            self.wrap_down(('g', 'sign', 0))
            self.vr_pairs(phase)
            self.op('vmovdqa {}, {}'.format(self.NEXT[0], self.MNZ))
            self.op('vmovdqa {}, {}'.format(self.NEXT[1], self.G0S))
            return
        self.fg_pairs(phase)
        self.wrap_down(('g', 'nz', phase % fw))
        self.wrap_down(('g', 'sign', phase % fw))
        self.vr_pairs(phase)
        # The next g[0]: bit 0 of lane 0 of logical vector 0 after the division.
        g1 = (1 + phase) % fw
        self.lane0_mask(self.reg[('g', 'nz', g1)], self.MNZ)
        self.lane0_mask(self.reg[('g', 'sign', g1)], self.G0S)

    def fg_pairs(self, phase):
        fw = self.fw
        for i in range(fw):
            b = (i + 1) % fw  # logical vector 1 first: it holds the next g[0]
            gb = (b + phase) % fw
            self.pair(('g', 'nz', gb), ('g', 'sign', gb), ('f', 'nz', b), ('f', 'sign', b))

    def vr_pairs(self, phase):
        vw = self.vw
        for b in range(vw):
            vb = (b - phase - 1) % vw
            self.pair(('r', 'nz', b), ('r', 'sign', b), ('v', 'nz', vb), ('v', 'sign', vb))

    def emit(self):
        op = self.op
        for name, r in self.reg.items():
            op('vmovdqa {}, {}'.format(self.mem(self.off[name]), r))
        op('vmovdqa {}, {}'.format(self.mem(self.off_g0_nz), self.MNZ))
        op('vmovdqa {}, {}'.format(self.mem(self.off_g0_sign), self.G0S))
        op('1:')
        for phase in range(math.lcm(self.fw, self.vw)):
            self.step(phase)
        op('decl %[n]')
        op('jnz 1b')
        for name, r in self.reg.items():
            op('vmovdqa {}, {}'.format(r, self.mem(self.off[name])))
        op('vmovdqa {}, {}'.format(self.MNZ, self.mem(self.off_g0_nz)))
        op('vmovdqa {}, {}'.format(self.G0S, self.mem(self.off_g0_sign)))
        return self.lines


def main():
    out = sys.stdout
    out.write('// Generated by emit_step_kernels.py (the source of this file): do not edit.\n')
    out.write('// The division steps of one stretch of inv3.cpp, as the template of one\n')
    out.write('// inline-asm loop; operands %[s] the state, %[k] the constants, %[md]\n')
    out.write('// -delta, %[n] the number of groups, %[a] and %[b] scratch words.\n')
    out.write('#ifndef SNTRUP_CRYPTO_CORE_INV3SNTRUP761_AVX_STEP_KERNELS_H\n')
    out.write('#define SNTRUP_CRYPTO_CORE_INV3SNTRUP761_AVX_STEP_KERNELS_H\n\n')
    # The offsets as constants, so that the table's layout is checked where it is built.
    out.write('// The constant table\'s offsets: bit 0 of every lane, all ones, and the lane shifts\n'
              '// of the wrap up and of the wrap down.\n')
    out.write('namespace inv3::kernel {{\nconstexpr int kOne = {}, kAllOnes = {}, kWrapUp = {}, kWrapDown = {};\n}}\n'
              .format(K_ONE, K_ALL_ONES, K_WRAP_UP, K_WRAP_DOWN))
    done = set()
    for _, fw, vw in STRETCHES:
        if (fw, vw) in done:
            continue
        done.add((fw, vw))
        lines = Kernel(fw, vw).emit()
        out.write('\n#define INV3_STEP_KERNEL_{}_{} \\\n'.format(fw, vw))
        for line in lines:
            out.write('  "{}\\n\\t" \\\n'.format(line))
        out.write('  ""\n')
    out.write('\n#endif\n')


if __name__ == '__main__':
    main()
